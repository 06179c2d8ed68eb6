// SPDX-License-Identifier: MIT
// selection_test.cpp: picking a window shows its size; presets fill the edits; mouse and keyboard
// events.
#include "tests/ui/fixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui_test {
namespace {

using winsys::Rect;

// Joins the two captions that show the picked window's size and the two edit texts into one
// string. For example, "300x200 edits 300x200", or "300x200 edits x" when both edits are empty.
std::string sizes(const THauptform& f) {
    return f.Jetzigbreite.caption() + "x" + f.Jetzighoehe.caption() + " edits " + f.Breite.text() +
           "x" + f.Hoehe.text();
}

// Counts the events a control fires, still running the form's handler; the count lives as
// long as the control's handler.
template <class Control> int& countEvents(Control& control) {
    // The counter sits in a shared_ptr that the new handler holds. The returned reference
    // therefore stays valid for as long as the control keeps this handler, even after this
    // function returns. Assigning OnClick again afterwards would drop the count.
    auto count = std::make_shared<int>(0);
    // The previous handler is captured by value before OnClick is replaced, so the form's own
    // reaction still runs after each count. Calling this twice on one control wraps the first
    // wrapper.
    control.OnClick = [count, handler = control.OnClick] {
        ++*count;
        if (handler) handler();
    };
    return *count;
}

// One row per state of Auffrisch, with the string sizes() must give after a window is picked in
// that state.
struct OuterSizeCase {
    const char* name;
    bool auffrisch;
    const char* shown;
};

// Lets gtest print a case by its name field in failure messages.
void PrintTo(const OuterSizeCase& c, std::ostream* os) {
    *os << c.name;
}

using SelectingShowsTheOuterSize = FormTableTest<OuterSizeCase>;

// The editor spans x from -50 to 250 and y from 10 to 210, so its outer size is 300x200 even
// though it starts off screen. The test expects entry 1 to target it.
TEST_P(SelectingShowsTheOuterSize, AndClearsThePreset) {
    const OuterSizeCase& c = GetParam();
    sim->add(window("other", {0, 0, 1, 1}));
    const auto h = sim->add(window("editor", {-50, 10, 250, 210}));
    THauptform& f = start();
    // Clicks only when the state differs, so Auffrisch ends at the case's value whatever the form
    // starts with.
    if (f.Auffrisch.checked() != c.auffrisch) ui->click(f.Auffrisch);
    // Sets a preset from code so the test can check that choosing a window clears it, both in the
    // form and in the native radio buttons.
    f.spezifiziert.setItemIndex(3);
    ui->clickEntry(1);
    EXPECT_EQ(sizes(f), c.shown);
    EXPECT_EQ(ui->control("Jetzigbreite").text, "300");
    EXPECT_EQ(THauptformProbe::Zielfenster(f), h);
    EXPECT_EQ(f.spezifiziert.itemIndex(), -1);
    EXPECT_EQ(ui->checkedItem(f.spezifiziert), -1);
    // Picking a window only reads its frame; nothing may be moved.
    EXPECT_EQ(sim->moveCount, 0);
}

// The name lambda turns each case's name into the parameter suffix, giving test names ending in
// "/checked" and "/unchecked".
INSTANTIATE_TEST_SUITE_P(Auffrisch, SelectingShowsTheOuterSize,
                         testing::Values(OuterSizeCase{"checked", true, "300x200 edits x"},
                                         OuterSizeCase{"unchecked", false,
                                                       "300x200 edits 300x200"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Titles stay listed after their windows are removed. Picking one whose window is gone keeps the
// size last read: 0x0 before anything was read, later B's 800x600. The target is then handle 0.
TEST_F(FormTest, ATitleWhoseWindowWentShowsTheLastFrameRead) {
    const auto a = sim->add(window("A", {0, 0, 640, 480}));
    const auto b = sim->add(window("B", {0, 0, 800, 600}));
    THauptform& f = start();
    // After this click the edits copy the shown size, as in the unchecked case of the table above.
    ui->click(f.Auffrisch);
    sim->remove(a);
    ui->clickEntry(0);
    EXPECT_EQ(sizes(f), "0x0 edits 0x0"); // nothing read since start
    ui->clickEntry(1);
    sim->remove(b);
    ui->clickEntry(0);
    EXPECT_EQ(sizes(f), "800x600 edits 800x600");
    EXPECT_EQ(THauptformProbe::Zielfenster(f), winsys::Handle{0});
}

// Three windows share one title, and the first one added is hidden. The expected 11x22 shows that
// the size comes from the first window found with that title, visible or not.
TEST_F(FormTest, DuplicateTitlesShowTheFirstWindowFound) {
    auto hidden = window("twin", {0, 0, 11, 22});
    hidden.visible = false;
    sim->add(hidden);
    sim->add(window("twin", {0, 0, 33, 44}));
    sim->add(window("twin", {0, 0, 55, 66}));
    THauptform& f = start();
    ui->clickEntry(1);
    EXPECT_EQ(f.Jetzigbreite.caption(), "11");
    EXPECT_EQ(f.Jetzighoehe.caption(), "22");
}

// item is the radio index picked. edits is the expected "Breite x Hoehe" text after the pick.
struct PresetCase {
    const char* name;
    int item;
    bool auffrisch;
    const char* edits;
};

void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.name;
}

using PresetsFillTheEdits = FormTableTest<PresetCase>;

// Items 1 to 3 overwrite the typed 12 and 34. Item 0, the free size, clears the edits when
// Auffrisch is checked and keeps 12x34 when it is not.
const PresetCase kPresets[] = {
    {"p640x480", 1, true, "640x480"},
    {"p800x600", 2, true, "800x600"},
    {"p1024x768", 3, false, "1024x768"},
    {"free_size_clears_with_Auffrisch", 0, true, "x"},
    {"free_size_keeps_without_Auffrisch", 0, false, "12x34"},
};

// A window is selected and values are typed first, so each case shows whether the preset
// overwrote, cleared or kept them. The list selection must still be row 0 afterwards.
TEST_P(PresetsFillTheEdits, AndLeaveTheListAlone) {
    const PresetCase& c = GetParam();
    sim->add(window("editor"));
    THauptform& f = start();
    ui->clickEntry(0);
    if (f.Auffrisch.checked() != c.auffrisch) ui->click(f.Auffrisch);
    ui->type(f.Breite, "12");
    ui->type(f.Hoehe, "34");
    ui->pick(f.spezifiziert, c.item);
    EXPECT_EQ(f.spezifiziert.itemIndex(), c.item);
    EXPECT_EQ(f.Breite.text() + "x" + f.Hoehe.text(), c.edits);
    // Checks the text the driver reads from the native controls too, so the form's state and the
    // shown state agree.
    EXPECT_EQ(ui->control("Breite").text + "x" + ui->control("Hoehe").text, c.edits);
    EXPECT_EQ(f.Fensterliste.itemIndex(), 0); // a preset leaves the list selection alone
    EXPECT_EQ(ui->selectedRow(), 0);
    EXPECT_EQ(sim->moveCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetsFillTheEdits, testing::ValuesIn(kPresets),
                         [](const auto& info) { return std::string(info.param.name); });

// Picking the item that is already selected fires no event, so the edits emptied by the resize
// stay empty. Picking another item first makes item 1 fire again and refill 640.
TEST_F(FormTest, PickingTheSelectedPresetAgainFiresNothing) {
    sim->add(window("editor"));
    THauptform& f = start();
    ui->clickEntry(0);
    ui->pick(f.spezifiziert, 1);
    ui->click(f.anpassen);
    EXPECT_EQ(f.Breite.text(), ""); // the resize emptied the edits
    ui->pick(f.spezifiziert, 1);
    EXPECT_EQ(f.Breite.text(), "");
    // Another item first clears the way.
    ui->pick(f.spezifiziert, 2);
    ui->pick(f.spezifiziert, 1);
    EXPECT_EQ(f.Breite.text(), "640");
}

TEST_F(FormTest, ArrowKeysInThePresetGroupPickItems) {
    THauptform& f = start();
    // The counter is installed before the first pick, so both the click and the arrow key count,
    // giving 2.
    int& picked = countEvents(f.spezifiziert);
    ui->pick(f.spezifiziert, 1);
    EXPECT_EQ(ui->focusedName(), "spezifiziert[1]");
    ui->press(Key::Down);
    EXPECT_EQ(f.spezifiziert.itemIndex(), 2);
    EXPECT_EQ(ui->checkedItem(f.spezifiziert), 2);
    EXPECT_EQ(f.Breite.text(), "800");
    EXPECT_EQ(picked, 2);
    // Clearing the selection from code unchecks every button without firing, so the count stays 2.
    f.spezifiziert.setItemIndex(-1);
    EXPECT_EQ(f.spezifiziert.itemIndex(), -1);
    EXPECT_EQ(ui->checkedItem(f.spezifiziert), -1);
    EXPECT_EQ(picked, 2);
}

// Four entries, rows 0 to 3. Only user input fires list events; changes made by code and a refresh
// stay silent.
TEST_F(FormTest, ListEventsComeFromTheUserOnly) {
    for (const char* t : {"alpha", "beta", "gamma", "delta"})
        sim->add(window(t));
    THauptform& f = start();
    int& fired = countEvents(f.Fensterliste);
    ui->focus(f.Fensterliste);
    // With nothing selected, End selects the last entry.
    ui->press(Key::End);
    EXPECT_EQ(f.Fensterliste.itemIndex(), 3);
    EXPECT_EQ(ui->selectedRow(), 3);
    EXPECT_EQ(fired, 1);
    fired = 0;
    ui->clickEntry(1);
    EXPECT_EQ(fired, 1);
    ui->clickEntry(1); // the same entry again changes nothing
    EXPECT_EQ(fired, 1);
    for (Key key : {Key::Down, Key::Up, Key::End, Key::Home, Key::PageDown})
        ui->press(key);
    // Tracing from row 1: Down goes to 2, Up to 1, End to 3, Home to 0, PageDown to 3. Each key
    // changes the row, so 1 + 5 = 6.
    EXPECT_EQ(fired, 6);
    EXPECT_EQ(f.Fensterliste.itemIndex(), ui->selectedRow());
    ui->press(Key::End); // already at the end after Page Down
    EXPECT_EQ(fired, 6);
    // Program changes stay silent.
    f.Fensterliste.setItemIndex(0);
    EXPECT_EQ(ui->selectedRow(), 0);
    ui->click(f.auffrischen);
    EXPECT_EQ(fired, 6);
}

// With one entry and no selection, Down selects row 0, and its 70 wide frame is shown.
TEST_F(FormTest, WithNothingSelectedAnArrowSelectsTheOnlyEntry) {
    sim->add(window("alone", {0, 0, 70, 80}));
    THauptform& f = start();
    ui->focus(f.Fensterliste);
    ui->press(Key::Down);
    EXPECT_EQ(f.Fensterliste.itemIndex(), 0);
    EXPECT_EQ(f.Jetzigbreite.caption(), "70");
}

// selected and fired hold one entry per key other than '|'; a pause adds no step.
struct TypingCase {
    const char* name;
    const char* keys;          // letters typed; '<' is Backspace; '|' a pause of 500 ms
    std::vector<int> selected; // selection after each key, -1 for none
    std::vector<int> fired;    // events so far after each key
};

void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

using TypingSelectsByPrefix = FormTableTest<TypingCase>;

// Entries: Beta, alpha, Alpine, gamma, alp.
const TypingCase kTyping[] = {
    {"prefix_grows", "alpi", {1, 1, 1, 2}, {1, 2, 3, 4}},
    {"case_is_ignored", "GA", {3, 3}, {1, 2}},
    {"no_match_keeps_the_selection", "gx", {3, 3}, {1, 1}},
    {"a_pause_starts_a_new_prefix", "a|b", {1, 0}, {1, 2}},
    {"no_pause_continues_it", "ab", {1, 1}, {1, 1}},
    {"backspace_shortens", "alpi<", {1, 1, 1, 2, 1}, {1, 2, 3, 4, 5}},
    {"backspace_to_empty_selects_the_first", "g<", {3, 0}, {1, 2}},
    {"backspace_on_nothing_does_nothing", "<", {-1}, {0}},
};

// Entries by row: Beta 0, alpha 1, Alpine 2, gamma 3, alp 4. For "alpi", the prefixes a, al and
// alp all match alpha first, and alpi matches only Alpine. Each matching key fires, even when the
// row does not change.
TEST_P(TypingSelectsByPrefix, WithItsPauseAndBackspace) {
    const TypingCase& c = GetParam();
    for (const char* t : {"Beta", "alpha", "Alpine", "gamma", "alp"})
        sim->add(window(t));
    THauptform& f = start();
    // A fake clock the list reads instead of real time, so pauses are exact.
    std::int64_t now = 1000;
    f.Fensterliste.setClock([&now] { return now; });
    int& events = countEvents(f.Fensterliste);
    ui->focus(f.Fensterliste);
    std::size_t step = 0;
    for (const char* k = c.keys; *k; ++k) {
        if (*k == '|') {
            // A full kTypingPause passes with no key, so the next key starts a new prefix.
            now += TListBox::kTypingPause;
            continue;
        }
        // Each key comes one tick short of the pause, so the typed prefix keeps growing.
        now += TListBox::kTypingPause - 1; // just under the pause
        if (*k == '<')
            ui->press(Key::Backspace);
        else
            ui->typeKeys(std::string(1, *k));
        // Stops the case before reading past a table shorter than its keys. The check after the
        // loop catches a table that is too long.
        ASSERT_LT(step, c.selected.size());
        EXPECT_EQ(f.Fensterliste.itemIndex(), c.selected[step]) << "after key " << step;
        EXPECT_EQ(ui->selectedRow(), c.selected[step]) << "after key " << step;
        EXPECT_EQ(events, c.fired[step]) << "after key " << step;
        ++step;
    }
    EXPECT_EQ(step, c.selected.size());
}

INSTANTIATE_TEST_SUITE_P(Keys, TypingSelectsByPrefix, testing::ValuesIn(kTyping),
                         [](const auto& info) { return std::string(info.param.name); });

// Selecting by typing updates the shown size just as a click does.
TEST_F(FormTest, TypingShowsTheSelectedWindowsSize) {
    sim->add(window("alpha", {0, 0, 10, 10}));
    sim->add(window("beta", {0, 0, 20, 30}));
    THauptform& f = start();
    ui->focus(f.Fensterliste);
    ui->typeKeys("b");
    EXPECT_EQ(f.Jetzigbreite.caption(), "20");
    EXPECT_EQ(f.Jetzighoehe.caption(), "30");
}

// "é" matches "Étage" despite the case, so prefix matching works beyond ASCII.
TEST_F(FormTest, TypingFindsTitlesBeyondAsciiIgnoringCase) {
    sim->add(window("editor"));
    sim->add(window("Étage"));
    sim->add(window("Журнал", {0, 0, 40, 50}));
    THauptform& f = start();
    ui->focus(f.Fensterliste);
    ui->typeKeys("é");
    EXPECT_EQ(f.Fensterliste.itemIndex(), 1);
    // 1 << 40 lies far beyond the last key, so the pause has surely passed and "жу" starts a new
    // prefix.
    f.Fensterliste.setClock([] { return std::int64_t{1} << 40; }); // long after: a new prefix
    ui->typeKeys("жу");
    EXPECT_EQ(f.Fensterliste.itemIndex(), 2);
    EXPECT_EQ(ui->selectedRow(), 2);
    EXPECT_EQ(f.Jetzigbreite.caption(), "40");
}

} // namespace
} // namespace ui_test
