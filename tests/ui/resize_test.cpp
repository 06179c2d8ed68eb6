// SPDX-License-Identifier: MIT
// resize_test.cpp: "サイズ変更" and "元に戻す" over the simulated desktop, their record and their
// failures.
#include "tests/ui/fixture.h"

#include <cstdint>
#include <string>

namespace ui_test {
namespace {

using winsys::Rect;

TEST_F(FormTest, ResizeKeepsTheCornerAndUndoGivesTheSizeBack) {
    const auto h = sim->add(window("editor", {10, 20, 110, 220}));
    THauptform& f = start();
    pickEntry(f, 0);
    resize(f, "640", "480");
    // Rects read left, top, right, bottom, so {10, 20, 110, 220} is 100 × 200. The corner stays,
    // so 640 × 480 gives right 10 + 640 = 650 and bottom 20 + 480 = 500.
    EXPECT_EQ(sim->window(h)->rect, (Rect{10, 20, 650, 500}));
    EXPECT_EQ(f.Jetzigbreite.caption(), "640");
    EXPECT_EQ(f.Jetzighoehe.caption(), "480");
    EXPECT_EQ(ui->control("Jetzigbreite").text, "640");
    // With Auffrisch checked, as the form starts, the edits are emptied after the resize, on the
    // form and on the native widget alike.
    EXPECT_EQ(f.Breite.text(), "");
    EXPECT_EQ(f.Hoehe.text(), "");
    EXPECT_EQ(ui->control("Breite").text, "");
    // A finished resize clears Unveraendert; the record keeps the title and the sizes from before
    // the resize.
    EXPECT_FALSE(THauptformProbe::Unveraendert(f));
    const Tbuffer& p = THauptformProbe::Puffer(f);
    EXPECT_EQ(p.Titel, "editor");
    EXPECT_EQ(p.AlteBreite, 100);
    EXPECT_EQ(p.AlteHoehe, 200);

    undo(f);
    EXPECT_EQ(sim->window(h)->rect, (Rect{10, 20, 110, 220}));
    EXPECT_EQ(f.Jetzigbreite.caption(), "100");
    EXPECT_EQ(f.Jetzighoehe.caption(), "200");
    // A second undo does the same again: there is one level and no redo.
    undo(f);
    EXPECT_EQ(sim->window(h)->rect, (Rect{10, 20, 110, 220}));
}

TEST_F(FormTest, LabelsShowTheTextAsTypedAndEditsStayWithoutAuffrisch) {
    const auto h = sim->add(window("editor", {0, 0, 100, 100}));
    THauptform& f = start();
    // Clicking unchecks Auffrisch, and with it off the edits keep what was typed after the resize.
    ui->click(f.Auffrisch);
    ASSERT_FALSE(f.Auffrisch.checked());
    pickEntry(f, 0);
    resize(f, "  $280", "+0480");
    // The frame shows "  $280" taken as 640 and "+0480" as 480, while the labels below keep the
    // texts exactly as typed, blanks and signs included.
    EXPECT_EQ(sim->window(h)->rect, (Rect{0, 0, 640, 480}));
    EXPECT_EQ(f.Jetzigbreite.caption(), "  $280");
    EXPECT_EQ(f.Jetzighoehe.caption(), "+0480");
    EXPECT_EQ(ui->control("Jetzighoehe").text, "+0480");
    EXPECT_EQ(f.Breite.text(), "  $280");
    EXPECT_EQ(f.Hoehe.text(), "+0480");
}

// One row of the edit table: what is typed, the frame and the captions expected afterwards, and
// whether the record notes each old size.
struct EditCase {
    const char* name;
    const char* width;
    const char* height;
    Rect after;
    const char* widthLabel;
    const char* heightLabel;
    bool widthNoted;
    bool heightNoted;
};

// Lets Google Test print a case by its name in failure messages.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

using WhatEachEditChanges = FormTableTest<EditCase>;

// The window is 100 × 200 at 10, 20; the labels held "L" before.
const EditCase kEditCases[] = {
    {"both_empty", "", "", {10, 20, 110, 220}, "L", "L", false, false},
    {"width_only", "300", "", {10, 20, 310, 220}, "300", "L", true, false},
    {"height_only", "", "300", {10, 20, 110, 320}, "L", "300", false, true},
    {"same_size", "100", "200", {10, 20, 110, 220}, "100", "200", false, false},
    {"zero_keeps_the_size", "0", "0", {10, 20, 110, 220}, "100", "200", false, false},
    {"negative_goes_through", "-5", "250", {10, 20, 5, 270}, "-5", "250", true, true},
};

TEST_P(WhatEachEditChanges, TheWindowTheLabelsAndTheRecord) {
    const EditCase& c = GetParam();
    const auto h = sim->add(window("editor", {10, 20, 110, 220}));
    THauptform& f = start();
    pickEntry(f, 0);
    f.Jetzigbreite.setCaption("L");
    f.Jetzighoehe.setCaption("L");
    // Traced through the table: an empty edit leaves its side and its label alone; a value equal
    // to the current size, or 0, keeps the size and shows the current size but notes nothing; -5
    // goes through, so right is 10 + (-5) = 5 and bottom 20 + 250 = 270.
    resize(f, c.width, c.height);
    EXPECT_EQ(sim->window(h)->rect, c.after);
    EXPECT_EQ(f.Jetzigbreite.caption(), c.widthLabel);
    EXPECT_EQ(f.Jetzighoehe.caption(), c.heightLabel);
    // Every finished resize clears Unveraendert, even one that changed nothing, as both_empty
    // does.
    EXPECT_FALSE(THauptformProbe::Unveraendert(f));
    EXPECT_EQ(f.Breite.text(), ""); // cleared even when nothing changed
    const Tbuffer& p = THauptformProbe::Puffer(f);
    EXPECT_EQ(p.BreiteNotiert, c.widthNoted);
    EXPECT_EQ(p.HoeheNotiert, c.heightNoted);
    // The title is noted only together with a size; otherwise the record keeps an empty title and
    // zero sizes.
    EXPECT_EQ(p.Titel, c.widthNoted || c.heightNoted ? "editor" : "");
    EXPECT_EQ(p.AlteBreite, c.widthNoted ? 100 : 0);
    EXPECT_EQ(p.AlteHoehe, c.heightNoted ? 200 : 0);
}

// Each instance is named after its case, so a failure reads, for example,
// Edits/WhatEachEditChanges.TheWindowTheLabelsAndTheRecord/zero_keeps_the_size.
INSTANTIATE_TEST_SUITE_P(Edits, WhatEachEditChanges, testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, UndoGivesBackOnlyWhatTheLastResizeChanged) {
    const auto a = sim->add(window("A", {0, 0, 100, 100}));
    const auto b = sim->add(window("B", {50, 50, 350, 250}));
    THauptform& f = start();
    pickEntry(f, 0);
    resize(f, "640", "480");
    pickEntry(f, 1);
    // B is 300 × 200 at 50, 50; only its height is typed, so the bottom becomes 50 + 500 = 550 and
    // only that height is noted.
    resize(f, "", "500");
    EXPECT_EQ(sim->window(b)->rect, (Rect{50, 50, 350, 550}));
    undo(f);
    // B's height comes back; its width is not replaced by A's old one.
    EXPECT_EQ(sim->window(b)->rect, (Rect{50, 50, 350, 250}));
    // A's resize stays: the one-level record holds only B's change.
    EXPECT_EQ(sim->window(a)->rect, (Rect{0, 0, 640, 480}));
    // After the undo the labels show B's sizes: its untouched width 300 and its restored height
    // 200.
    EXPECT_EQ(f.Jetzigbreite.caption(), "300");
    EXPECT_EQ(f.Jetzighoehe.caption(), "200");
}

TEST_F(FormTest, UndoBeforeAnyNotedSizeMovesNothing) {
    sim->add(window("", {0, 0, 100, 100})); // an untitled window is no target either
    sim->add(window("editor", {0, 0, 100, 100}));
    THauptform& f = start();
    // Nothing has been noted yet, so the undo moves no window and writes the record's zero sizes
    // to the labels.
    undo(f);
    EXPECT_EQ(sim->moveCount, 0);
    EXPECT_EQ(f.Jetzigbreite.caption(), "0");
    EXPECT_EQ(f.Jetzighoehe.caption(), "0");
    // A finished resize that noted nothing leaves the record empty too.
    pickEntry(f, 0);
    // 100 equals the editor's width, so nothing is noted; the undo below finds an empty record
    // again, moves nothing and shows 0.
    resize(f, "100", "");
    const int moves = sim->moveCount;
    undo(f);
    EXPECT_EQ(sim->moveCount, moves);
    EXPECT_EQ(f.Jetzigbreite.caption(), "0");
}

TEST_F(FormTest, UndoActsOnTheRecordedWindowAfterTheListChanged) {
    const auto a = sim->add(window("A", {0, 0, 100, 100}));
    const auto b = sim->add(window("B", {0, 0, 300, 300}));
    THauptform& f = start();
    pickEntry(f, 0);
    resize(f, "640", "480");
    ui->click(f.auffrischen);
    pickEntry(f, 1);
    // The undo goes to A, whose resize was recorded, though the list was rebuilt and B is
    // selected; A returns to 100 × 100 and B is untouched.
    undo(f);
    EXPECT_EQ(sim->window(a)->rect, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(sim->window(b)->rect, (Rect{0, 0, 300, 300}));
}

TEST_F(FormTest, NoSelectionAsksForAWindowAndChangesNothing) {
    sim->add(window("editor"));
    THauptform& f = start();
    ui->type(f.Breite, "640");
    // With no entry picked, the resize only asks for a window: nothing moves, Unveraendert stays
    // set and the typed width stays in its edit.
    const ShownBox box = ui->catchBox([&] { ui->click(f.anpassen); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, "ウィンドウを選んでください");
    EXPECT_EQ(box.title, "Tolvarinsketta");
    EXPECT_EQ(box.icon, Icon::None);
    EXPECT_TRUE(box.plainText);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(sim->moveCount, 0);
    EXPECT_TRUE(THauptformProbe::Unveraendert(f));
    EXPECT_EQ(f.Breite.text(), "640");
}

struct BadText {
    const char* name;
    const char* width;
    const char* height;
    const char* shown;
};

void PrintTo(const BadText& c, std::ostream* os) {
    *os << c.name;
}

using TextThatIsNoInteger = FormTableTest<BadText>;

// Each text is refused whole and quoted back: a trailing blank, a letter among digits, markup and
// full-width digits all fail, though leading blanks and a '+' pass in the label test.
const BadText kBadTexts[] = {
    {"blank_after_the_width", "640 ", "480", "'640 ' は整数ではありません."},
    {"bad_height_good_width", "700", "4x0", "'4x0' は整数ではありません."},
    {"markup", "<b>1</b>", "", "'<b>1</b>' は整数ではありません."},
    {"full_width_digits", "６４０", "", "'６４０' は整数ではありません."},
};

TEST_P(TextThatIsNoInteger, IsRefusedBeforeAnythingIsNoted) {
    const BadText& c = GetParam();
    const auto a = sim->add(window("A", {0, 0, 100, 100}));
    const auto b = sim->add(window("B", {5, 5, 305, 305}));
    THauptform& f = start();
    // Auffrisch is unchecked so the bad texts stay in the edits; a good resize of A fills the
    // record; then Vorbringen is checked and B picked, so the refusal must also keep B from being
    // raised.
    ui->click(f.Auffrisch);
    pickEntry(f, 0);
    resize(f, "640", "480");
    ui->click(f.Vorbringen);
    ASSERT_TRUE(f.Vorbringen.checked());
    pickEntry(f, 1);
    const int moves = sim->moveCount;
    ui->type(f.Breite, c.width);
    // In bad_height_good_width the width alone is valid, yet nothing moves: both texts are checked
    // before any window is touched.
    ui->type(f.Hoehe, c.height);
    const ShownBox box = ui->catchBox([&] { ui->click(f.anpassen); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, c.shown);
    EXPECT_EQ(box.icon, Icon::Stop);
    EXPECT_EQ(box.title, "Tolvarinsketta");
    EXPECT_TRUE(box.plainText);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(sim->moveCount, moves);
    EXPECT_EQ(sim->raiseCount, 0);
    EXPECT_EQ(sim->window(b)->rect, (Rect{5, 5, 305, 305}));
    EXPECT_EQ(f.Breite.text(), c.width);
    EXPECT_EQ(f.Hoehe.text(), c.height);
    // The label still shows the width 300 read from B's frame at the pick.
    EXPECT_EQ(f.Jetzigbreite.caption(), "300");
    // The record of the last good resize survives; the lookup itself is kept.
    EXPECT_EQ(THauptformProbe::Puffer(f).Titel, "A");
    EXPECT_EQ(THauptformProbe::Puffer(f).AlteBreite, 100);
    EXPECT_EQ(THauptformProbe::Zielfenster(f), b);
    // The undo still acts on A's record and returns it to 100 × 100.
    undo(f);
    EXPECT_EQ(sim->window(a)->rect, (Rect{0, 0, 100, 100}));
}

INSTANTIATE_TEST_SUITE_P(Texts, TextThatIsNoInteger, testing::ValuesIn(kBadTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, TheErrorBeforeAnyGoodResizeKeepsUnveraendert) {
    sim->add(window("A"));
    THauptform& f = start();
    pickEntry(f, 0);
    ui->type(f.Breite, "abc");
    EXPECT_TRUE(ui->catchBox([&] { ui->click(f.anpassen); }).shown);
    // A refusal before any good resize leaves Unveraendert set, as the form starts.
    EXPECT_TRUE(THauptformProbe::Unveraendert(f));
}

using VorbringenRaisesTheWindow = FormTableTest<bool>;

TEST_P(VorbringenRaisesTheWindow, OnlyWhenChecked) {
    const bool vorbringen = GetParam();
    const auto top = sim->add(window("top"));
    const auto low = sim->add(window("low"));
    THauptform& f = start();
    if (vorbringen) ui->click(f.Vorbringen);
    ASSERT_EQ(f.Vorbringen.checked(), vorbringen);
    pickEntry(f, 1);
    resize(f, "640", "480");
    // The first-added window, top, is expected at the front of the stacking; only with Vorbringen
    // checked does resizing low put it there.
    EXPECT_EQ(sim->stacking().front(), vorbringen ? low : top);
}

INSTANTIATE_TEST_SUITE_P(Vorbringen, VorbringenRaisesTheWindow, testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "checked" : "unchecked");
                         });

TEST_F(FormTest, DuplicateTitlesActOnTheFirstWindowFoundEvenUnlisted) {
    auto hiddenTwin = window("twin", {0, 0, 10, 10});
    hiddenTwin.iconic = true;
    const auto first = sim->add(hiddenTwin);
    const auto second = sim->add(window("twin", {0, 0, 20, 20}));
    sim->add(window("twin", {0, 0, 30, 30}));
    THauptform& f = start();
    // Three windows share the title twin, and the iconic first one is not listed. Resizing a
    // listed twin still moves that first window and leaves the second as it was; the undo restores
    // the same hidden window.
    ASSERT_EQ(f.Fensterliste.count(), 2);
    pickEntry(f, 1);
    resize(f, "640", "480");
    EXPECT_EQ(sim->window(first)->rect, (Rect{0, 0, 640, 480}));
    EXPECT_EQ(sim->window(second)->rect, (Rect{0, 0, 20, 20}));
    undo(f);
    EXPECT_EQ(sim->window(first)->rect, (Rect{0, 0, 10, 10}));
}

TEST_F(FormTest, TheResizeKeepsThePresetAndTheUndoClearsIt) {
    sim->add(window("editor"));
    THauptform& f = start();
    pickEntry(f, 0);
    // Picking the third preset fills Breite with 800; the resize keeps the preset chosen, and only
    // the undo clears the choice to -1, on the form and on the native group.
    ui->pick(f.spezifiziert, 2);
    EXPECT_EQ(f.Breite.text(), "800");
    ui->click(f.anpassen);
    EXPECT_EQ(f.spezifiziert.itemIndex(), 2);
    EXPECT_EQ(ui->checkedItem(f.spezifiziert), 2);
    undo(f);
    EXPECT_EQ(f.spezifiziert.itemIndex(), -1);
    EXPECT_EQ(ui->checkedItem(f.spezifiziert), -1);
}

TEST_F(FormTest, AWindowGoneSinceTheListWasBuiltMovesNothing) {
    const auto a = sim->add(window("A", {0, 0, 100, 100}));
    const auto b = sim->add(window("B", {0, 0, 300, 300}));
    THauptform& f = start();
    pickEntry(f, 0); // reads A's frame
    sim->remove(a);
    pickEntry(f, 1);
    sim->remove(b);
    // Each pick read its window's frame, and both windows are now gone. The lookup finds nothing
    // and nothing moves, yet the label shows 640, the resize counts as done and the record holds
    // B's width 300.
    resize(f, "640", "");
    EXPECT_EQ(sim->moveCount, 0);
    EXPECT_EQ(f.Jetzigbreite.caption(), "640");
    EXPECT_FALSE(THauptformProbe::Unveraendert(f));
    // The sizes came from the last frame read, B's: so its width is what was noted.
    EXPECT_EQ(THauptformProbe::Puffer(f).AlteBreite, 300);
    // A handle of 0 marks that the lookup left no target.
    EXPECT_EQ(THauptformProbe::Zielfenster(f), winsys::Handle{0});
}

TEST_F(FormTest, ExtremeFramesAndNumbersDoNotOverflow) {
    const auto h = sim->add(window("huge", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
    THauptform& f = start();
    ui->click(f.Auffrisch);
    pickEntry(f, 0);
    // The frame spans INT32_MIN to INT32_MAX, a width of 2^32 − 1 that no int32 holds; the caption
    // shows it saturated to 2147483647.
    EXPECT_EQ(f.Jetzigbreite.caption(), "2147483647");
    resize(f, "2147483647", "-2147483648");
    // Sizes are added to the kept corner with saturation: right is INT32_MIN + 2147483647 = -1,
    // and bottom, INT32_MIN + (-2147483648), clamps to INT32_MIN.
    EXPECT_EQ(sim->window(h)->rect, (Rect{INT32_MIN, INT32_MIN, -1, INT32_MIN}));
    // The noted width was saturated to the widest size a number can hold.
    undo(f);
    // The height was noted saturated too, so both old sizes are 2147483647 and right and bottom
    // come back as INT32_MIN + 2147483647 = -1.
    EXPECT_EQ(sim->window(h)->rect, (Rect{INT32_MIN, INT32_MIN, -1, -1}));
}

} // namespace
} // namespace ui_test
