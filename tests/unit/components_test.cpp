// SPDX-License-Identifier: MIT
// components_test.cpp: the controls' rules that every widget set shares, on components without a
// peer: the title a list keeps and shows, the typed-prefix search, which events fire, the error
// text, the form's tab order, and the version its caption names.
#include "ui/Unit1.h"
#include "ui/components/application.h"
#include "ui/components/components.h"
#include "ui/components/layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::literals;

// Shows bytes beyond printable ASCII as \xHH, so that replacements and pictures are visible.
std::string visible(std::string_view bytes) {
    std::ostringstream out;
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F)
            out << b;
        else
            out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << unsigned(b);
    }
    return out.str();
}

// A form that owns the control under test; no widget set draws it.
class Bare : public TForm {
public:
    Bare() : TForm(THauptformLayout) {}
};

// The list keeps each title's bytes for the handlers and shows them by the display rules.
TEST(ListBox, ShowsTitlesSafelyAndKeepsTheirBytes) {
    Bare form;
    TListBox list{form, "Fensterliste"};
    list.add("a\nb\xFF\u202E"sv);
    EXPECT_EQ(visible(list.entry(0)), visible("a\nb\xFF\u202E"sv));
    EXPECT_EQ(visible(list.shown(0)), visible("a\u240Ab\uFFFD\uFFFD"sv));
    EXPECT_EQ(visible(list.shown(0)), visible(TListBox::displayText(list.entry(0))));
}

// The typed-prefix search on titles beyond ASCII, with the list's own clock.
class PrefixSearch : public testing::Test {
protected:
    PrefixSearch() {
        for (const char* t : {"editor", "Étage", "éclair", "Журнал", "жир", "ΣΟΦΙΑ"})
            list.add(t);
        list.setClock([this] { return now; });
        list.OnClick = [this] { ++fired; };
    }
    // Types each character (UTF-8) just under the pause after the one before.
    void type(std::string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            now += TListBox::kTypingPause - 1;
            EXPECT_TRUE(list.typed(text.substr(i, n)));
            i += n;
        }
    }

    Bare form;
    TListBox list{form, "Fensterliste"};
    std::int64_t now = 10'000;
    int fired = 0;
};

struct PrefixCase {
    const char* typed;
    int selected;
};

void PrintTo(const PrefixCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class PrefixSearchCase : public PrefixSearch, public testing::WithParamInterface<PrefixCase> {};

TEST_P(PrefixSearchCase, FoldsCaseBeyondAscii) {
    type(GetParam().typed);
    EXPECT_EQ(list.itemIndex(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Prefixes, PrefixSearchCase,
                         testing::Values(PrefixCase{"é", 1}, PrefixCase{"É", 1},
                                         PrefixCase{"ÉC", 2}, PrefixCase{"ж", 3},
                                         PrefixCase{"ЖУР", 3}, PrefixCase{"жИ", 4},
                                         PrefixCase{"σοφ", 5}, PrefixCase{"Е", -1}));

TEST_F(PrefixSearch, BackspaceTakesBackAWholeCharacter) {
    type("жи");
    EXPECT_EQ(list.itemIndex(), 4);
    now += TListBox::kTypingPause - 1;
    EXPECT_TRUE(list.backspace());
    EXPECT_EQ(list.itemIndex(), 3);
    EXPECT_EQ(fired, 3);
}

TEST_F(PrefixSearch, APauseOfExactlyThePauseStartsANewPrefix) {
    type("é");
    now += TListBox::kTypingPause;
    EXPECT_TRUE(list.typed("ж"));
    EXPECT_EQ(list.itemIndex(), 3);
    now += TListBox::kTypingPause - 1;
    EXPECT_TRUE(list.typed("и")); // continues: "жи"
    EXPECT_EQ(list.itemIndex(), 4);
}

TEST_F(PrefixSearch, ARefreshForgetsThePrefix) {
    type("Ét");
    list.clear();
    for (const char* t : {"étui", "tag"})
        list.add(t);
    now += 1;
    list.typed("t"); // a new prefix, not "Étt"
    EXPECT_EQ(list.itemIndex(), 1);
}

TEST_F(PrefixSearch, NothingTypedIsNoKey) {
    EXPECT_FALSE(list.typed(""));
    EXPECT_EQ(fired, 0);
}

struct MoveCase {
    const char* name;
    int selected; // before the key, -1 for none
    TListBox::Move key;
    int focusRow;
    int rowToSelect;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

const MoveCase kMoves[] = {
    {"Home_selects_the_first", -1, TListBox::Move::Home, 2, 0},
    {"End_selects_the_last", -1, TListBox::Move::End, 0, 3},
    {"Down_selects_the_focus_row", -1, TListBox::Move::Down, 2, 2},
    {"Up_selects_the_focus_row", -1, TListBox::Move::Up, 1, 1},
    {"PageDown_selects_the_focus_row", -1, TListBox::Move::PageDown, 3, 3},
    {"PageUp_without_focus_row_selects_the_first", -1, TListBox::Move::PageUp, -1, 0},
    {"a_focus_row_past_the_end_selects_the_first", -1, TListBox::Move::Down, 4, 0},
    {"with_a_selection_the_list_moves_as_usual", 1, TListBox::Move::Home, 2, -1},
};

class RowToSelect : public testing::TestWithParam<MoveCase> {};

TEST_P(RowToSelect, WhenNothingIsSelected) {
    const MoveCase& c = GetParam();
    Bare form;
    TListBox list{form, "Fensterliste"};
    for (const char* t : {"a", "b", "c", "d"})
        list.add(t);
    list.setItemIndex(c.selected);
    EXPECT_EQ(list.rowToSelect(c.key, c.focusRow), c.rowToSelect);
}

INSTANTIATE_TEST_SUITE_P(Moves, RowToSelect, testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowToSelect, AnEmptyListSelectsNothing) {
    Bare form;
    TListBox list{form, "Fensterliste"};
    EXPECT_EQ(list.rowToSelect(TListBox::Move::Home, -1), -1);
    EXPECT_EQ(list.rowToSelect(TListBox::Move::Down, 0), -1);
}

TEST(ListBox, UserSelectionsFireOnChangeAndProgramChangesNever) {
    Bare form;
    TListBox list{form, "Fensterliste"};
    int fired = 0;
    list.OnClick = [&] { ++fired; };
    list.add("same");
    list.add("same"); // duplicates stay
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.entry(2), "");
    list.setItemIndex(5); // out of range: none
    EXPECT_EQ(list.itemIndex(), -1);
    list.selectedByUser(7);
    EXPECT_EQ(list.itemIndex(), -1);
    list.selectedByUser(1);
    EXPECT_EQ(list.itemIndex(), 1);
    list.selectedByUser(1);
    EXPECT_EQ(fired, 1);
    list.selectedByUser(-1); // the user took the selection away
    EXPECT_EQ(list.itemIndex(), -1);
    EXPECT_EQ(fired, 2);
    list.setItemIndex(0);
    list.clear();
    EXPECT_EQ(list.itemIndex(), -1);
    EXPECT_EQ(fired, 2);
}

TEST(RadioGroup, APickFiresOnlyWhenItMovesTheSelection) {
    Bare form;
    TRadioGroup group{form, "spezifiziert"};
    group.setItemCount(4);
    std::vector<int> seen; // itemIndex() as each event saw it
    group.OnClick = [&] { seen.push_back(group.itemIndex()); };
    group.picked(1);
    group.picked(1);
    group.picked(-1);
    group.picked(4);
    EXPECT_EQ(group.itemIndex(), 1);
    group.setItemIndex(2); // silent
    group.picked(2);       // already selected by the program
    group.setItemIndex(-1);
    group.picked(2);
    group.setItemIndex(7); // out of range: none
    EXPECT_EQ(group.itemIndex(), -1);
    group.picked(0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
}

struct ErrorText {
    std::string_view message;
    std::string_view shown;
};

void PrintTo(const ErrorText& c, std::ostream* os) {
    *os << '"' << c.message << '"';
}

class ErrorDisplayText : public testing::TestWithParam<ErrorText> {};

TEST_P(ErrorDisplayText, AddsAFullStopAfterACharacterAboveIt) {
    EXPECT_EQ(errorDisplayText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorDisplayText,
    testing::Values(ErrorText{"'640 ' は整数ではありません", "'640 ' は整数ではありません."},
                    ErrorText{"abc", "abc."}, ErrorText{"1", "1."}, ErrorText{"a/", "a/."},
                    ErrorText{"end.", "end."}, ErrorText{"x-", "x-"}, ErrorText{"a,", "a,"},
                    ErrorText{"ends in blank ", "ends in blank "}, ErrorText{"", ""}));

TEST(Layout, TabWalksEachGroupsChildrenInItsPlace) {
    std::vector<std::string_view> names;
    for (const layout::Control* c : layout::tabChain(THauptformLayout))
        names.push_back(c->name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"Breite", "Hoehe", "anpassen", "annullieren",
                                                    "spezifiziert", "Fensterliste", "auffrischen",
                                                    "Vorbringen", "Auffrisch"}));
}

// The caption is the form's own text and is typed there; it must name the version the build
// (CMake's project version) gives the package, the manual page and the Windows resources.
TEST(Layout, CaptionNamesTheProjectsVersion) {
    EXPECT_EQ(THauptformLayout.caption, "Tolvarinsketta Ver. "s + TOLVARINSKETTA_VERSION);
}

} // namespace
