#pragma once

#include <QString>
#include <QUrl>

// Which addresses Quillon opens, and where. Directory lists, brand files and settings come from other
// people, so an address is checked before anything opens it.

// The browser pane shows web pages only: a javascript: address would run in the page on view, next to the
// filled form; file: and data: ones show local files or pages made up by whoever wrote the list. An address
// without a scheme ("www.example.com/submit.php") is an http address. An empty QUrl when the pane does not
// open the text.
QUrl PaneAddress(const QString& text);
// The desktop's browser and mail program get http, https and mailto addresses; an empty QUrl for the rest.
QUrl DesktopAddress(const QString& text);

// What the user is told when owner's address is not opened. owner starts the sentence, as in
// "The directory \"Acme\"".
QString RefusedPaneAddressText(const QString& owner, const QString& text);
QString RefusedDesktopAddressText(const QString& text);

// The site an address belongs to: its registrable domain (the public suffix and one label more, from the
// public suffix list), "dir.example" for "https://www.dir.example/submit"; an IP address or a host that is
// itself a public suffix ("localhost") is its own site. Empty for an address without a host. Compared as
// given; shown to the user through SiteDisplayName.
QString SiteOf(const QUrl& url);
QString SiteDisplayName(const QString& site);
