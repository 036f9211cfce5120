#include "app/FShortcuts.h"

#include "ui_FShortcuts.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>
#include <array>

namespace {

struct TShortcutRow
{
    const char* Keys;
    const char* Command;
};

// Keys are written as QKeySequence's portable text, so they show in the user's own words.
constexpr std::array<TShortcutRow, 20> Shortcuts = {{
    {"Ctrl+Shift+N",
     QT_TRANSLATE_NOOP("TfrmShortcuts", "Next directory: opens the next one of the list not yet "
                                        "submitted or skipped, and fills it")},
    {"Ctrl+Shift+K",
     QT_TRANSLATE_NOOP("TfrmShortcuts", "Skip: marks this directory Skipped and opens the next")},
    {"Ctrl+Shift+F", QT_TRANSLATE_NOOP("TfrmShortcuts", "Fill the page's form with the selected project")},
    {"Enter",
     QT_TRANSLATE_NOOP("TfrmShortcuts", "In the page: sends the form (after Fill, the focus is on the "
                                        "first field left for you or on the form's send button)")},
    {"F6",
     QT_TRANSLATE_NOOP("TfrmShortcuts", "Moves between the directory list, the address bar and the page")},
    {"Shift+F6", QT_TRANSLATE_NOOP("TfrmShortcuts", "The same, backwards")},
    {"Ctrl+F", QT_TRANSLATE_NOOP("TfrmShortcuts", "The filter box above the list")},
    {"Down", QT_TRANSLATE_NOOP("TfrmShortcuts", "In the filter box: to the list")},
    {"Escape", QT_TRANSLATE_NOOP("TfrmShortcuts", "In the filter box: clears the filter")},
    {"Enter", QT_TRANSLATE_NOOP("TfrmShortcuts", "In the list: opens the current directory")},
    {"Delete",
     QT_TRANSLATE_NOOP("TfrmShortcuts", "In the list: deletes the selected directory (after asking)")},
    {"Ctrl+Z",
     QT_TRANSLATE_NOOP("TfrmShortcuts", "Takes back the last record of a sending, or brings back the last "
                                        "deleted directory or project")},
    {"Ctrl+L", QT_TRANSLATE_NOOP("TfrmShortcuts", "The address bar")},
    {"Alt+Left", QT_TRANSLATE_NOOP("TfrmShortcuts", "Back")},
    {"Alt+Right", QT_TRANSLATE_NOOP("TfrmShortcuts", "Forward")},
    {"F5", QT_TRANSLATE_NOOP("TfrmShortcuts", "Reloads the page")},
    {"F1", QT_TRANSLATE_NOOP("TfrmShortcuts", "Help")},
    {"Ctrl+F1", QT_TRANSLATE_NOOP("TfrmShortcuts", "This list of keyboard shortcuts")},
    {"Tab", QT_TRANSLATE_NOOP("TfrmShortcuts", "The next control; Shift+Tab the one before")},
    {"Alt+letter",
     QT_TRANSLATE_NOOP("TfrmShortcuts", "The control whose caption has that letter underlined")},
}};

} // namespace

TfrmShortcuts::TfrmShortcuts(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmShortcuts>())
{
    FUi->setupUi(this);
    FUi->tblShortcuts->setColumnCount(2);
    FUi->tblShortcuts->setHorizontalHeaderLabels({tr("Keys"), tr("Command")});
    FUi->tblShortcuts->setRowCount(int(Shortcuts.size()));
    for (int row = 0; row < int(Shortcuts.size()); ++row) {
        const TShortcutRow& shortcut = Shortcuts.at(size_t(row));
        const QString keys =
            QKeySequence(QString::fromLatin1(shortcut.Keys)).isEmpty()
                ? tr(shortcut.Keys)
                : QKeySequence(QString::fromLatin1(shortcut.Keys)).toString(QKeySequence::NativeText);
        FUi->tblShortcuts->setItem(row, 0, new QTableWidgetItem(keys));
        FUi->tblShortcuts->setItem(row, 1, new QTableWidgetItem(tr(shortcut.Command)));
    }
    FUi->tblShortcuts->resizeColumnToContents(0);
    FUi->tblShortcuts->resizeRowsToContents();
    FUi->btnsShortcuts->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnClose"));
    connect(FUi->btnsShortcuts, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmShortcuts::~TfrmShortcuts() = default;
