// Writes the README's screenshot of the window, rendered offscreen: a sample file loaded, a few
// items expanded, one selected and the details pane shown beside the tree.
//   kivrel-make-screenshot samples/scene.3ds docs/screenshot.png
#include "driver/DialogDriver.h"
#include "viewer/ChunkViewDlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTreeView>

#include <cstdio>

using namespace fixture;

// Exits with 2 on a wrong argument count, 1 when the dialog was not shown or the image not saved,
// and 0 once the picture is written.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kivrel-make-screenshot SAMPLE.3ds OUT.png\n");
        return 2;
    }
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietOffscreenNotes();
    QApplication application(argc, argv);
    const QString sample = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QString::fromLocal8Bit(argv[2]);

    // Stays false when the callback never runs, so a dialog that fails to open is reported like a
    // failed save.
    bool saved = false;
    CChunkViewDlg dialog;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(sample), [&](QWidget* window) {
        ResizeClient(window, 980, 520);
        QTreeView* view = TreeViewOf(window);
        // The labels spell out chunk lengths, such as 720 for EDIT3DS, so they have to follow the
        // sample whenever its sizes change.
        for (const char* label : {"[3d3d]:720 - EDIT3DS", "[afff]:126 - MAT_BLOCK", "[4000]:436 - EDIT_OBJECT - \"Box\"",
                                  "[4100]:426 - OBJ_TRIMESH", "[4120]:190 - TRI_FACELIST"}) {
            const QModelIndex row = FindRow(view, QString::fromUtf8(label));
            ExpandTo(view, row);
            ClickButton(view, row);
        }
        PressKey(window, Qt::Key_F9);
        ClickRow(view, FindRow(view, QStringLiteral("[4120]:190 - TRI_FACELIST")));
        // Handles the events still queued by the key press and the click, so that the grab shows
        // their effect.
        QApplication::processEvents();
        saved = window->grab().toImage().save(out);
    });
    if (!run.shown || !saved) {
        std::fprintf(stderr, "kivrel-make-screenshot: no screenshot written\n");
        return 1;
    }
    return 0;
}
