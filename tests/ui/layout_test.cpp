// SPDX-License-Identifier: MIT
// layout_test.cpp: the form as laid out: geometry, texts, settings, window flags and tab order.
#include "tests/ui/fixture.h"

#include <string>
#include <vector>

namespace ui_test {
namespace {

using winsys::Rect;

// One row of the layout table: the name as control() takes it, the parent's name (the form's class
// name for controls placed straight on the form), the rectangle in the parent's client area, and
// the text expected once start() has run.
struct Placed {
    const char* name;
    const char* parent;
    Geometry geometry;
    const char* text; // what the control shows once the form has started
};

// Failure messages name the row only by its control, so a failing instance reads as the control it
// checks.
void PrintTo(const Placed& p, std::ostream* os) {
    *os << p.name;
}

// Each row becomes one test instance whose suffix is the name as it stands, so names must stay
// unique and usable as gtest names; children of Ausmass, jetzig and Alternative are measured from
// their group's client area, not the form's.
const Placed kPlaced[] = {
    {"FLName", "THauptform", {8, 16, 131, 12}, "表示されているウィンドウ："},
    {"Ausmass", "THauptform", {8, 184, 185, 49}, "サイズ："},
    {"Breite", "Ausmass", {40, 16, 41, 20}, ""},
    {"Hoehe", "Ausmass", {120, 16, 41, 20}, ""},
    {"anpassen", "THauptform", {232, 64, 73, 25}, "サイズ変更"},
    {"annullieren", "THauptform", {232, 96, 73, 25}, "元に戻す"},
    {"spezifiziert", "THauptform", {208, 128, 97, 193}, "サイズ指定："},
    {"Fensterliste", "THauptform", {8, 32, 209, 89}, ""},
    {"auffrischen", "THauptform", {232, 32, 73, 25}, "リスト更新"},
    {"jetzig", "THauptform", {8, 128, 185, 49}, "現在のサイズ："},
    {"JBKennsatz", "jetzig", {24, 24, 12, 12}, "横"},
    {"Jetzigbreite", "jetzig", {40, 24, 41, 12}, ""},
    {"JHKennsatz", "jetzig", {104, 24, 12, 12}, "縦"},
    {"Jetzighoehe", "jetzig", {120, 24, 41, 12}, ""},
    {"Alternative", "THauptform", {8, 240, 185, 81}, "オプション"},
    {"Vorbringen", "Alternative", {8, 24, 169, 17}, "実行時に手前に出す"},
    {"Auffrisch", "Alternative", {8, 48, 169, 17}, "更新・選択時に数値を消す"},
};

using ControlsStandWhereLaidOut = FormTableTest<Placed>;

// ASSERT on existence first, so a missing control fails once instead of failing every field
// compared after it.
TEST_P(ControlsStandWhereLaidOut, WithTheirTexts) {
    const Placed& p = GetParam();
    start();
    const NativeControl c = ui->control(p.name);
    ASSERT_TRUE(c.exists);
    EXPECT_EQ(c.parent, p.parent);
    EXPECT_EQ(c.geometry, p.geometry);
    EXPECT_EQ(c.text, p.text);
    EXPECT_TRUE(c.visible);
}

// The suffix comes from the row, e.g. Form/ControlsStandWhereLaidOut.WithTheirTexts/Breite.
INSTANTIATE_TEST_SUITE_P(Form, ControlsStandWhereLaidOut, testing::ValuesIn(kPlaced),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, EditCaptionsStandLeftOfTheirEdits) {
    start();
    for (const char* name : {"Breite", "Hoehe"}) {
        SCOPED_TRACE(name);
        const NativeControl edit = ui->control(name);
        const NativeControl label = ui->control(std::string(name) + ".caption");
        ASSERT_TRUE(label.exists);
        EXPECT_EQ(label.parent, "Ausmass");
        // Three pixels between the caption's right edge and the edit.
        EXPECT_EQ(label.geometry.left + label.geometry.width + 3, edit.geometry.left);
        // Both sides are doubled centres, so vertical centring is checked without halving in
        // integers: an edit at top 16 and height 20 gives 52, so a caption 12 high must sit at top
        // 20.
        EXPECT_EQ(2 * label.geometry.top + label.geometry.height,
                  2 * edit.geometry.top + edit.geometry.height);
        EXPECT_TRUE(label.visible);
    }
    EXPECT_EQ(ui->control("Breite.caption").text, "横");
    EXPECT_EQ(ui->control("Hoehe.caption").text, "縦");
    // The edit's accessible name comes from its caption, not from its own text.
    EXPECT_EQ(ui->control("Breite").accessibleName, "横");
}

TEST_F(FormTest, WindowIsFixedSizeWithCaptionFontAndFlags) {
    start();
    const NativeWindow w = ui->window();
    EXPECT_EQ(w.caption, "Tolvarinsketta Ver. 0.2");
    EXPECT_EQ(w.clientWidth, 314);
    EXPECT_EQ(w.clientHeight, 329);
    EXPECT_TRUE(w.fixedSize);
    EXPECT_EQ(w.left, 191);
    EXPECT_EQ(w.top, 106);
    EXPECT_TRUE(w.minimiseBox);
    EXPECT_TRUE(w.closeBox);
    EXPECT_FALSE(w.maximiseBox);
    EXPECT_EQ(w.fontFamily, "ＭＳ Ｐゴシック");
    EXPECT_EQ(w.fontPixelHeight, 12);
    // The group has exactly four items; the check on index 4 makes sure no fifth one exists.
    const char* presets[] = {"自由サイズ", "640*480", "800*600", "1024*768"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ui->control("spezifiziert[" + std::to_string(i) + "]").text, presets[i]);
    EXPECT_FALSE(ui->control("spezifiziert[4]").exists);
    EXPECT_TRUE(ui->control("Jetzigbreite").rightAligned);
    EXPECT_TRUE(ui->control("Jetzighoehe").rightAligned);
}

// The group frames themselves never take the focus; the radio group is entered at item 0, and one
// Tab after Auffrisch wraps back to Breite.
TEST_F(FormTest, TabWalksTheControlsInOrderAndSkipsGroupFrames) {
    sim->add(window("editor"));
    start();
    EXPECT_EQ(ui->focusedName(), "Breite");
    for (const char* next : {"Hoehe", "anpassen", "annullieren", "spezifiziert[0]", "Fensterliste",
                             "auffrischen", "Vorbringen", "Auffrisch", "Breite"}) {
        ui->press(Key::Tab);
        EXPECT_EQ(ui->focusedName(), next);
    }
}

// The tab counts follow the order tested above: five Tabs from Breite reach Fensterliste, Down
// selects row 0 and shows its width 100, four more Tabs wrap to Breite, and from there a Tab after
// each number lands on Hoehe and then on anpassen.
TEST_F(FormTest, AResizeAndItsUndoNeedOnlyTheKeyboard) {
    const auto h = sim->add(window("editor", {0, 0, 100, 100}));
    THauptform& f = start();
    auto press = [this](Key key, int times = 1) {
        for (int i = 0; i < times; ++i)
            ui->press(key);
    };
    press(Key::Tab, 5);
    ASSERT_EQ(ui->focusedName(), "Fensterliste");
    press(Key::Down);
    EXPECT_EQ(f.Jetzigbreite.caption(), "100");
    press(Key::Tab, 4);
    ASSERT_EQ(ui->focusedName(), "Breite");
    ui->typeKeys("640");
    press(Key::Tab);
    ui->typeKeys("480");
    press(Key::Tab);
    press(Key::Return);
    // A Rect is left, top, right, bottom, so with the window at the origin, right 640 and bottom
    // 480 are the new width and height.
    EXPECT_EQ(sim->window(h)->rect, (Rect{0, 0, 640, 480}));
    press(Key::Tab);
    press(Key::Space);
    EXPECT_EQ(sim->window(h)->rect, (Rect{0, 0, 100, 100}));
}

// Return in an edit must click no default button (moveCount stays 0); later Return and the
// keypad's Enter each click only the focused button.
TEST_F(FormTest, EnterClicksOnlyTheFocusedButtonAndEscapeNothing) {
    const auto h = sim->add(window("editor", {0, 0, 100, 100}));
    THauptform& f = start();
    f.Fensterliste.setItemIndex(0);
    f.Auffrisch.setChecked(false);
    f.Breite.setText("500");
    ui->focus(f.Breite);
    ui->press(Key::Return);
    ui->press(Key::Escape);
    EXPECT_EQ(sim->moveCount, 0);
    EXPECT_TRUE(ui->window().visible); // Escape did not close the form
    ui->focus(f.anpassen);
    ui->press(Key::Return);
    // Hoehe stays empty, so only the width changes and the height keeps its 100.
    EXPECT_EQ(sim->window(h)->rect, (Rect{0, 0, 500, 100}));
    ui->focus(f.annullieren);
    ui->press(Key::Enter);
    EXPECT_EQ(sim->window(h)->rect, (Rect{0, 0, 100, 100}));
}

} // namespace
} // namespace ui_test
