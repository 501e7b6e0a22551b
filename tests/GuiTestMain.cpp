// The GUI tests run in one Qt application on the offscreen platform: real windows, nothing on a
// screen, the same metrics everywhere.
#include "driver/DialogDriver.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fixture::QuietOffscreenNotes();
    // A dialog run that went against its expectation fails the test that ran it.
    fixture::ReportRunsTo([](const char* what) { ADD_FAILURE() << what; });
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
