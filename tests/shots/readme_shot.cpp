// Takes the README's picture: the sample program folder with the full sample form opened and filled.
//   readme_shot PROGRAM_DIR OUTPUT.png     (run under a real X server, e.g. xvfb-run)

#include "app/FMain.h"
#include "app/TQuillonApplication.h"
#include "base/UDataDir.h"
#include "browser/ui/TBrowserPane.h"
#include "browser/ui/TEmbeddedWB.h"
#include "support/DirectoryPanelSupport.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

// Shows the main window on the program folder named in the first argument, chooses a project and a
// directory, opens and fills that directory's form, then saves a picture of the window. The steps
// depend on their order: the row must be found before it is selected, and the page must load
// before it is filled. The exit code is 0 once the picture is saved, 2 for a wrong argument count,
// and 1 for a missing row, a load over 20 seconds or a failed save.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: readme_shot PROGRAM_DIR OUTPUT.png\n");
        return 2;
    }
    TQuillonApplication::PrepareEnvironment();
    TQuillonApplication app(argc, argv);
    SetProgramDir(QString::fromLocal8Bit(argv[1]));
    TfrmMain form;
    form.findChild<QTimer*>("Timer1")->stop();
    form.move(0, 0);
    form.show();
    QComboBox* projects = ProjectSelectorIn(&form);
    projects->setCurrentIndex(projects->findText(QStringLiteral("Garden Shop")));
    QTreeView* list = DirectoryViewIn(&form);
    const int row = RowTitled(list, QStringLiteral("Local Sample Directory (Full Form)"));
    if (row < 0)
        return 1;
    SelectListRow(list, row);
    // The spy is connected before the page is opened, because it records only signals emitted
    // after its construction.
    QSignalSpy loaded(form.findChild<TEmbeddedWB*>("EmbeddedWB1"), &TEmbeddedWB::DocumentComplete);
    DirectoryPanelIn(&form)->OpenSelectedDirectory();
    if (!loaded.wait(20000))
        return 1;
    form.findChild<TBrowserPane*>("panBrowser")->btnFillClick();
    // Bring the filled fields into view.
    form.findChild<TEmbeddedWB*>("EmbeddedWB1")
        ->View()
        ->page()
        ->runJavaScript(QStringLiteral("window.scrollTo(0, 330);"));
    const QString output = QString::fromLocal8Bit(argv[2]);
    // runJavaScript returns before the script has run, so the event loop gets two seconds to
    // scroll and repaint. The captured references stay valid because both locals outlive exec().
    QTimer::singleShot(2000, &app, [&form, &output] {
        const QRect frame = form.frameGeometry();
        // Window 0 means the whole screen, so cutting out frameGeometry() includes the title bar,
        // which form.grab() would leave out.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(),
                                                                          frame.width(), frame.height());
        QCoreApplication::exit(shot.save(output) ? 0 : 1);
    });
    return app.exec();
}
