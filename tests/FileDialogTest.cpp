// The open-file dialog: its file types from the class library's filter string, the current
// folder, typed names that need not exist, and the names it hands back.
#include "driver/DialogDriver.h"
#include "tests/support/ChunkWriter.h"

#include "platform/gui/FileDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace fixture;

namespace {

// Label and pattern alternate between the bars and a double bar ends the list, so this string
// gives two types: "3DS file" at index 0 and "All" at index 1.
const char kFilter[] = "3DS file|*.3ds|All|*.*||";

// A folder of its own with a few files, current while the object lives.
class FolderScope {
public:
    // The destructor's body restores the previous folder before m_folder is destroyed, so the
    // temporary folder is no longer current when it is removed.
    FolderScope() : m_previous(QDir::currentPath())
    {
        // Two names match *.3ds only if case is ignored, and README has no dot; the expected
        // counts of 2 and 4 rest on this set.
        for (const char* name : {"a.3ds", "B.3DS", "notes.txt", "README"})
            WriteFile(m_folder.filePath(QString::fromLatin1(name)).toStdString(), "x");
        QDir::setCurrent(m_folder.path());
    }
    ~FolderScope() { QDir::setCurrent(m_previous); }
    // Canonical, because the temporary folder may be reached through a symbolic link and the tests
    // compare paths as strings.
    QString Path() const { return QDir(m_folder.path()).canonicalPath(); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

// The names the dialog lists, once it has read the folder.
QStringList Listed(QFileDialog* dialog, int expected)
{
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    // The file model fills in the background, so the rows are gathered afresh on each poll until
    // their number is the expected one. A wrong number fails after five seconds, with the names
    // last seen.
    const bool complete = QTest::qWaitFor([&] {
        names.clear();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        return names.size() == expected;
    }, 5000);
    EXPECT_TRUE(complete) << names.join(", ").toStdString();
    // Makes the result independent of the view's order; a case-sensitive sort would put "B.3DS"
    // before "a.3ds".
    names.sort(Qt::CaseInsensitive);
    return names;
}

TEST(FileDialog, TypesFromTheFilterInTheCurrentFolder)
{
    FolderScope folder;
    CFileDialog dialog(TRUE, nullptr, nullptr, 0, kFilter);
    bool looked = false;
    OpenFileAnswer answer = OpenFileAnswer::Cancel();
    answer.look = [&](QFileDialog* files) {
        // Set before the assertions, since a failed ASSERT leaves only this lambda and the test
        // goes on after it.
        looked = true;
        EXPECT_EQ(files->windowTitle(), "Open");
        EXPECT_EQ(QDir(files->directory()).canonicalPath(), folder.Path());
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
        auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 2);
        EXPECT_EQ(types->itemText(0), "3DS file");
        EXPECT_EQ(types->itemText(1), "All");
        EXPECT_EQ(types->currentIndex(), 0);
        EXPECT_EQ(Listed(files, 2), (QStringList{"a.3ds", "B.3DS"}));
        // "All" is every name, with a dot or without.
        types->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is sent by hand to make the dialog apply the new type.
        emit types->activated(1);
        EXPECT_EQ(Listed(files, 4), (QStringList{"a.3ds", "B.3DS", "notes.txt", "README"}));
    };
    const DialogRun run =
        RunModal([&] { return dialog.DoModal(); }, [] { return nullptr; }, answer, nullptr, 10000, Expect::NoWindow);
    // Without this the test could pass with none of the checks in the lambda having run.
    EXPECT_TRUE(looked);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
}

struct NameCase {
    const char* name;
    const char* typed;  // UTF-8, as typed
    const char* file;   // GetFileName: ANSI
    const char* path;   // GetPathName, after the folder: as the file system spells it
};

// Found by googletest through the argument's namespace; a failing case is shown by its name
// instead of its raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FileDialogNames : public testing::TestWithParam<NameCase> {};

TEST_P(FileDialogNames, TypedNameComesBack)
{
    FolderScope folder;
    CFileDialog dialog(TRUE, nullptr, nullptr, 0, kFilter);
    const DialogRun run = RunModal([&] { return dialog.DoModal(); }, [] { return nullptr; },
                                   OpenFileAnswer::Type(QString::fromUtf8(GetParam().typed)), nullptr, 10000,
                                   Expect::NoWindow);
    // Stops here if the dialog was not answered, as the result and names below would then mean
    // nothing.
    ASSERT_TRUE(run.answered);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(std::string(dialog.GetFileName()), GetParam().file);
    EXPECT_EQ(std::string(dialog.GetPathName()), folder.Path().toStdString() + "/" + GetParam().path);
}

// Only a.3ds exists in the folder. In "Latin" the bytes C3 A9 become the single byte E9 in the
// file name but stay UTF-8 in the path; in "Beyond1252" the letter has no ANSI byte, so the file
// name gets "?" while the path keeps CE A9.
INSTANTIATE_TEST_SUITE_P(Typed, FileDialogNames, testing::Values(
    NameCase{"Existing", "a.3ds", "a.3ds", "a.3ds"},
    NameCase{"DoesNotExist", "new.3ds", "new.3ds", "new.3ds"},
    NameCase{"NoExtensionAdded", "plain", "plain", "plain"},
    NameCase{"Latin", "caf\xC3\xA9.3ds", "caf\xE9.3ds", "caf\xC3\xA9.3ds"},
    NameCase{"Beyond1252", "\xCE\xA9.3ds", "?.3ds", "\xCE\xA9.3ds"}
));

} // namespace
