#pragma once

#include <QString>

// What the last check of a directory's address found. The numbers are stored: new results go at the end.
enum class TCheckResult : qint8
{
    Ok,
    Moved,       // the address leads elsewhere now (MovedTo)
    Gone,        // 404 or 410
    NoAnswer,    // no connection, no answer in time, a server error, too many redirects
    NotAWebPage, // an answer that is no page (a picture, a file, another scheme)
    Parked       // a page that says the domain is for sale or parked
};
inline constexpr int CheckResultCount = int(TCheckResult::Parked) + 1;
// The words the Checked column shows.
QString CheckResultCaption(TCheckResult result);
// Gone and No answer: what "Delete the unreachable" deletes.
bool IsUnreachable(TCheckResult result);
