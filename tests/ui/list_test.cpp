// SPDX-License-Identifier: MIT
// list_test.cpp: which windows the list shows, in what order, and what a refresh leaves behind.
#include "tests/ui/fixture.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace ui_test {
namespace {

using winsys::sim::SimWindow;
using Titles = std::vector<std::string>;

// The rows as the native list shows them; as many as the component has entries.
Titles shown(const Driver& ui, const THauptform& f) {
    // The count check is an EXPECT, not an ASSERT, so the native rows are still collected and
    // shown when the two counts differ.
    Titles out;
    EXPECT_EQ(ui.rowCount(), f.Fensterliste.count());
    for (int i = 0; i < ui.rowCount(); ++i)
        out.push_back(ui.rowText(i));
    return out;
}

class ListTest : public FormTest {
protected:
    Titles shownTitles(const THauptform& f) { return shown(*ui, f); }
};

// Of the twelve windows added, six are dropped: the untitled one, the minimised one, the hidden
// one, the one that is both, and the three whose class matches an excluded one exactly; near
// misses by case, length or prefix stay listed, and so does a repeated title.
TEST_F(ListTest, ListsOnlyTitledVisibleRestoredWindowsOfOtherClasses) {
    SimWindow untitled = window("");
    SimWindow minimised = window("minimised");
    minimised.iconic = true;
    SimWindow hidden = window("hidden");
    hidden.visible = false;
    SimWindow minimisedHidden = window("both");
    minimisedHidden.iconic = true;
    minimisedHidden.visible = false;

    sim->add(window("editor"));
    sim->add(untitled);
    sim->add(minimised);
    sim->add(hidden);
    sim->add(minimisedHidden);
    // The excluded classes match whole, byte for byte and case-sensitively.
    sim->add(window("app", {}, "TApplication"));
    sim->add(window("form", {}, "THauptform"));
    sim->add(window("shell", {}, "Progman"));
    sim->add(window("lower", {}, "tapplication"));
    sim->add(window("longer", {}, "THauptform2"));
    sim->add(window("prefix", {}, "Prog"));
    sim->add(window("editor"));
    sim->add(window("日本語のタイトル"));

    THauptform& f = start();
    EXPECT_EQ(shownTitles(f),
              (Titles{"editor", "lower", "longer", "prefix", "editor", "日本語のタイトル"}));
}

// add puts a window at the bottom and addOnTop at the top, which gives top, bottom, below;
// raise(bottom) then moves it first, giving bottom, top, below.
TEST_F(ListTest, KeepsTheStackingOrderTopFirst) {
    const auto bottom = sim->add(window("bottom"));
    sim->addOnTop(window("top"));
    sim->add(window("below"));
    sim->raise(bottom);
    THauptform& f = start();
    EXPECT_EQ(shownTitles(f), (Titles{"bottom", "top", "below"}));
}

// The ASCII title is cut at exactly 254 bytes, since one-byte characters never straddle the limit.
TEST_F(ListTest, CutsLongTitlesAt254BytesKeepingWholeCharacters) {
    sim->add(window(std::string(300, 'a').c_str()));
    // 84 three-byte characters are 252 bytes; the 85th would end at byte 255.
    std::string japanese;
    for (int i = 0; i < 90; ++i)
        japanese += "あ";
    sim->add(window(japanese.c_str()));
    THauptform& f = start();
    ASSERT_EQ(f.Fensterliste.count(), 2);
    EXPECT_EQ(f.Fensterliste.entry(0), std::string(254, 'a'));
    EXPECT_EQ(f.Fensterliste.entry(1), japanese.substr(0, 252));
    // The native row gets the same cut text, so no half character reaches the widget.
    EXPECT_EQ(ui->rowText(1), japanese.substr(0, 252));
}

// The component keeps each title's bytes unchanged; only the native row changes them for display:
// markup appears literally, invalid UTF-8 and the right-to-left override show as U+FFFD, and the
// line feed and tab show as their visible control pictures U+240A and U+2409.
TEST_F(ListTest, TitlesShowAsPlainTextAndKeepTheirBytes) {
    const std::string invalid = "bad\xff\xfe utf8";
    sim->add(window("<b>bold</b> &amp;"));
    sim->add(window(invalid.c_str()));
    sim->add(window("line\nbreak\ttab"));
    sim->add(window("\xe2\x80\xae"
                    "evil")); // right-to-left override
    THauptform& f = start();
    ASSERT_EQ(ui->rowCount(), 4);
    EXPECT_EQ(ui->rowText(0), "<b>bold</b> &amp;");
    EXPECT_EQ(f.Fensterliste.entry(1), invalid);
    EXPECT_NE(ui->rowText(1).find("\uFFFD"), std::string::npos);
    EXPECT_EQ(ui->rowText(2), "line\u240Abreak\u2409tab");
    EXPECT_EQ(ui->rowText(3), "\uFFFDevil");
}

TEST_F(ListTest, AWindowThatVanishesMidRefreshIsSkipped) {
    sim->add(window("first"));
    const auto doomed = sim->add(window("doomed"));
    sim->add(window("last"));
    THauptform& f = start();
    // The hook receives each handle the refresh visits and removes the doomed window just as its
    // turn comes, so the refresh must cope with a handle that has stopped existing.
    sim->beforeVisit = [this, doomed](winsys::Handle h) {
        if (h == doomed) sim->remove(doomed);
    };
    ui->click(f.auffrischen);
    EXPECT_EQ(shownTitles(f), (Titles{"first", "last"}));
}

// The form starts with nothing selected or checked in the list and the group, empty labels and
// edits, Auffrisch on and Vorbringen off, no target window, the global Hauptform set to it, and
// the focus on Breite.
TEST_F(ListTest, StartState) {
    sim->add(window("editor"));
    THauptform& f = start();
    EXPECT_EQ(f.Jetzigbreite.caption(), "");
    EXPECT_EQ(f.Jetzighoehe.caption(), "");
    EXPECT_EQ(ui->control("Jetzigbreite").text, "");
    EXPECT_EQ(f.Breite.text(), "");
    EXPECT_EQ(f.Hoehe.text(), "");
    EXPECT_TRUE(f.Auffrisch.checked());
    EXPECT_FALSE(f.Vorbringen.checked());
    EXPECT_EQ(f.spezifiziert.itemIndex(), -1);
    EXPECT_EQ(ui->checkedItem(f.spezifiziert), -1);
    EXPECT_EQ(f.Fensterliste.itemIndex(), -1);
    EXPECT_EQ(ui->selectedRow(), -1);
    EXPECT_TRUE(THauptformProbe::Unveraendert(f));
    EXPECT_EQ(THauptformProbe::Zielfenster(f), winsys::Handle{0});
    EXPECT_EQ(Hauptform, &f);
    EXPECT_EQ(ui->focusedName(), "Breite");
}

// name is the instance's suffix, auffrisch is the checkbox state to set before refreshing, and
// editsAfter is the text both edits must hold afterwards.
struct RefreshCase {
    const char* name;
    bool auffrisch;
    const char* editsAfter;
};

void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << c.name;
}

using RefreshResets = FormTableTest<RefreshCase>;

TEST_P(RefreshResets, TheListAndLabelsAndClearsEditsOnlyWithAuffrisch) {
    const RefreshCase& c = GetParam();
    sim->add(window("editor"));
    // Built before start but added only after it, so this title can only appear through the
    // refresh under test.
    const auto later = window("restored later");
    THauptform& f = start();
    // The click is made only when the state differs, so it always toggles the box to the state the
    // case asks for.
    if (f.Auffrisch.checked() != c.auffrisch) ui->click(f.Auffrisch);
    ASSERT_EQ(f.Auffrisch.checked(), c.auffrisch);
    f.Fensterliste.setItemIndex(0);
    f.spezifiziert.setItemIndex(2);
    f.Jetzigbreite.setCaption("1");
    f.Jetzighoehe.setCaption("2");
    f.Breite.setText("321");
    f.Hoehe.setText("321");
    sim->add(later);

    ui->click(f.auffrischen);
    EXPECT_EQ(shown(*ui, f), (Titles{"editor", "restored later"}));
    EXPECT_EQ(f.Fensterliste.itemIndex(), -1);
    EXPECT_EQ(ui->selectedRow(), -1);
    EXPECT_EQ(f.spezifiziert.itemIndex(), -1);
    EXPECT_EQ(ui->checkedItem(f.spezifiziert), -1);
    EXPECT_EQ(f.Jetzigbreite.caption(), "");
    EXPECT_EQ(f.Jetzighoehe.caption(), "");
    EXPECT_EQ(ui->control("Jetzighoehe").text, "");
    EXPECT_EQ(f.Breite.text(), c.editsAfter);
    EXPECT_EQ(f.Hoehe.text(), c.editsAfter);
    EXPECT_EQ(ui->control("Hoehe").text, c.editsAfter);
}

INSTANTIATE_TEST_SUITE_P(Auffrisch, RefreshResets,
                         testing::Values(RefreshCase{"checked", true, ""},
                                         RefreshCase{"unchecked", false, "321"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A minimised window drops out on one refresh and comes back on the next once it is restored;
// membership is decided anew on every refresh.
TEST_F(ListTest, AMinimisedWindowReturnsToTheListOnceRestored) {
    const auto h = sim->add(window("editor"));
    THauptform& f = start();
    sim->window(h)->iconic = true;
    ui->click(f.auffrischen);
    EXPECT_EQ(ui->rowCount(), 0);
    sim->window(h)->iconic = false;
    ui->click(f.auffrischen);
    EXPECT_EQ(shownTitles(f), (Titles{"editor"}));
}

TEST_F(ListTest, HauptformIsResetWhenCreationFails) {
    // Creation fails when the window system throws mid-refresh.
    sim->add(window("editor"));
    sim->beforeVisit = [](winsys::Handle) { throw std::runtime_error("gone"); };
    // Constructing the form directly runs the failing refresh inside the constructor; the
    // exception must reach the caller and leave the global Hauptform null rather than pointing at
    // the unfinished form.
    EXPECT_THROW(THauptform(), std::runtime_error);
    EXPECT_EQ(Hauptform, nullptr);
}

} // namespace
} // namespace ui_test
