// The language chooser's rules over a recording view: what each showing lists, what Translate
// applies, retranslates and stores, in which order, and its three failures.
#include "forms/language_chooser.h"

#include <gtest/gtest.h>

#include "forms_support.h"
#include "recording_view.h"

namespace quillpack::forms {
namespace {

using namespace form3;
using test::RecordingView;

// Runs the language chooser on a recording view, a sandboxed settings store and a list file in a
// temporary folder. A test writes the list, calls Create(), then FormShow(), which reads the file,
// and sends the click on TntButton1 that applies a language. The callbacks given to the chooser
// append to order, so a test can compare the sequence of calls as well as their effects. The
// failure tests check how far a click got: which of language, callbacks, stored value and closing
// had happened when the error was shown.
class LanguageChooserTest : public ::testing::Test {
  protected:
    void Create() {
        // The chooser gets the fixture's own view, translator and store, so the tests read results
        // straight from those members.
        chooser = std::make_unique<LanguageChooser>(
            view, Services{catalogs.translator, settings, desktop}, listPath);
        // The position in this list is not the order of the calls: the version step stands third
        // here, yet the tests expect it last, after "language changed".
        chooser->SetRetranslated({[this] { order.push_back("main window"); },
                                  [this] { order.push_back("folder chooser"); },
                                  [this] { order.push_back("version step"); },
                                  [this] {
                                      order.push_back("language changed");
                                      ownCaption = view.Text(kWindow);
                                  }});
        chooser->FormCreate();
    }
    void WriteList(const std::string& bytes) { quillpack::test::WriteFile(listPath, bytes); }
    std::vector<std::string> Shown() {
        std::vector<std::string> shown;
        for (const ListRow& row : view.rows[TntListBox1])
            shown.push_back(row.text);
        return shown;
    }

    // Declared first, so it is in place before the settings store is constructed and goes after
    // it.
    test::SettingsSandbox sandbox;
    test::TestCatalogs catalogs;
    platform::SettingsStore settings;
    test::RecordingDesktop desktop;
    RecordingView view;
    quillpack::test::TempDir files;
    // Its initialiser uses files, so it has to stay below that member.
    std::string listPath = files / "lang.lst";
    // Declared after the view, catalogs, store and desktop handed to it, so it is destroyed before
    // them.
    std::unique_ptr<LanguageChooser> chooser;
    std::vector<std::string> order;
    std::string ownCaption;
};

TEST_F(LanguageChooserTest, EachShowingListsTheFileAsItIsWithNothingSelected) {
    // Both CR LF and LF end a line. The blank line stays as a row, the blank after de_AT is kept,
    // and the final line end adds no fifth row.
    WriteList("de\r\nfr\r\n\r\nde_AT \n");
    Create();
    EXPECT_EQ(view.Text(kWindow), "Settings...");
    chooser->FormShow();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"de", "fr", "", "de_AT "}));
    EXPECT_TRUE(view.SelectedRows(TntListBox1).empty());
    // A selection made before the second showing, so the empty one afterwards shows that
    // FormShow() clears it.
    view.selected[TntListBox1] = {1};
    // The byte order mark must not reach the first row, and "it" counts without a line end. The
    // literal is split because the f of "fr" is a hex digit and would be read as part of \xBF.
    WriteList(
        "\xEF\xBB\xBF"
        "fr\nit");
    chooser->FormShow();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"fr", "it"}));
    EXPECT_TRUE(view.SelectedRows(TntListBox1).empty());
}

TEST_F(LanguageChooserTest, TranslateAppliesRetranslatesInOrderStoresAndCloses) {
    // Rows are numbered from 0: de is 0 and fr is 1. An empty selection falls back to row 0, and
    // {0, 1} takes row 1.
    const struct {
        const char* title;
        std::vector<int> selected;
        const char* active;
    } cases[] = {
        {"the selected entry", {1}, "fr"},
        {"nothing selected: the first", {}, "de"},
        {"several selected: the last", {0, 1}, "fr"},
        {"the language already active", {0}, "de"},
    };
    WriteList("de\nfr\n");
    Create();
    for (const auto& c : cases) {
        chooser->FormShow();
        // Set after FormShow(), which would clear it again.
        view.selected[TntListBox1] = c.selected;
        // The recorders add up over the cases, so they are emptied before each click.
        order.clear();
        view.closed.clear();
        chooser->OnCommand(form3::TntButton1, Event::Click);
        EXPECT_EQ(catalogs.translator.ActiveLanguage(), c.active) << c.title;
        EXPECT_EQ(order, (std::vector<std::string>{"main window", "folder chooser",
                                                   "language changed", "version step"}))
            << c.title;
        EXPECT_EQ(sandbox.Stored(), c.active) << c.title;
        EXPECT_EQ(view.closed, std::vector<DialogOutcome>{DialogOutcome::Accepted}) << c.title;
    }
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(LanguageChooserTest, ItsOwnTextsFollowBeforeTheOthersAreTold) {
    WriteList("de\n");
    Create();
    chooser->FormShow();
    chooser->OnCommand(form3::TntButton1, Event::Click);
    EXPECT_EQ(view.Text(TntButton1), "Übersetzen");
    EXPECT_EQ(view.faces[kWindow], "Arial");
    EXPECT_EQ(ownCaption, "Settings...");  // window_de has no entry for it
    // The label fitted its text, up to the dialog's edge.
    EXPECT_EQ(view.places[TntLabel1], (Rect{8, 8, 148, 13}));
}

TEST_F(LanguageChooserTest, AListThatCannotBeReadIsReportedAndTheListStays) {
    WriteList("de\nfr\n");
    Create();
    chooser->FormShow();
    view.selected[TntListBox1] = {1};
    // The file goes between two showings, so the second one fails with rows from the first still
    // in the view.
    std::filesystem::remove(listPath);
    chooser->FormShow();
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0], "Cannot open file " + listPath + ".");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"de", "fr"}));
    // The rows survive the failed read but the selection does not.
    EXPECT_TRUE(view.SelectedRows(TntListBox1).empty());
}

TEST_F(LanguageChooserTest, AnEmptyListChangesNothing) {
    WriteList("");
    Create();
    chooser->FormShow();
    chooser->OnCommand(form3::TntButton1, Event::Click);
    // With no rows, the fallback for an empty selection still asks for row 0. That fails before
    // the language is applied, so no callback runs, nothing is stored and the dialog stays open.
    EXPECT_EQ(view.errors, std::vector<std::string>{"List index out of bounds (0)"});
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(sandbox.Stored(), std::nullopt);
    EXPECT_TRUE(view.closed.empty());
}

TEST_F(LanguageChooserTest, ALanguageThatCannotBeStoredStaysForThisRun) {
#ifdef _WIN32
    GTEST_SKIP() << "the registry of the current user can always be written under Wine";
#else
    // A file where the settings folder would be: the key cannot be created, even by root.
    const std::string blocked = files / "not-a-folder";
    quillpack::test::WriteFile(blocked, "");
    testing::ScopedEnv config("XDG_CONFIG_HOME", blocked);
    platform::SettingsStore blockedStore;
    WriteList("fr\n");
    Create();
    // Replaces the chooser made by Create() with one that writes to the blocked store; the view
    // keeps what the first one's FormCreate() put there.
    chooser = std::make_unique<LanguageChooser>(
        view, Services{catalogs.translator, blockedStore, desktop}, listPath);
    chooser->SetRetranslated({[this] { order.push_back("main window"); },
                              [this] { order.push_back("folder chooser"); },
                              [this] { order.push_back("version step"); },
                              [this] { order.push_back("language changed"); }});
    chooser->FormShow();
    chooser->OnCommand(form3::TntButton1, Event::Click);
    // Storing comes after applying and retranslating, so its failure undoes neither: fr is active
    // and all four callbacks ran. The dialog is left open.
    EXPECT_EQ(catalogs.translator.ActiveLanguage(), "fr");
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(view.errors, std::vector<std::string>{"Failed to set data for 'Language'"});
    EXPECT_TRUE(view.closed.empty());
#endif
}

}  // namespace
}  // namespace quillpack::forms
