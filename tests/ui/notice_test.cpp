// SPDX-License-Identifier: MIT
// notice_test.cpp: a refresh that cannot list the windows is told to the user once, not shown
// as an empty desktop, and the form stays usable; so is a window the desktop keeps to itself.
#include "app/refresh_notice.h"
#include "tests/ui/fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace ui_test {
namespace {

constexpr char kReason[] = "KWin との接続が切れました";

// The simulated desktop behind the notice, as start-up puts the chosen backend.
class NoticeTest : public FormTest {
protected:
    NoticeTest() {
        auto owned = std::make_unique<winsys::sim::SimDesktop>();
        sim = owned.get();
        sim->whyNot = kReason;
        winsys::install(std::make_unique<RefreshNotice>(std::move(owned)));
        sim->add(window("editor"));
    }
};

struct Step {
    bool listable;  // the desktop can be listed at this refresh
    bool toldAgain; // the refresh shows the notice
};

TEST_F(NoticeTest, TellsOncePerFailureAndListsAgainOnceTheDesktopAnswers) {
    THauptform& f = start();
    const std::vector<Step> steps = {
        {true, false}, {false, true}, {false, false}, {false, false},
        {true, false}, {true, false}, {false, true},  {true, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("refresh " + std::to_string(i + 1));
        sim->listable = steps[i].listable;
        const ShownBox box = ui->catchBox([&] { ui->click(f.auffrischen); });
        EXPECT_EQ(box.shown, steps[i].toldAgain);
        if (box.shown) {
            EXPECT_EQ(box.text, refreshFailedText(kReason));
            EXPECT_EQ(box.title, "Tolvarinsketta");
            EXPECT_TRUE(box.plainText);
            EXPECT_EQ(box.buttons, 1);
        }
        EXPECT_EQ(ui->rowCount(), steps[i].listable ? 1 : 0);
    }
}

TEST_F(NoticeTest, SaysWhatFailedAndWhyInTheFormsLanguage) {
    THauptform& f = start();
    sim->listable = false;
    ShownBox box = ui->catchBox([&] { ui->click(f.auffrischen); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, "ウィンドウの一覧を取得できませんでした\n"
                        "KWin との接続が切れました\n"
                        "「リスト更新」でもう一度試せます");
    // A backend with no words for it: the two sentences alone.
    sim->listable = true;
    ui->click(f.auffrischen);
    sim->listable = false;
    sim->whyNot.clear();
    box = ui->catchBox([&] { ui->click(f.auffrischen); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, "ウィンドウの一覧を取得できませんでした\n"
                        "「リスト更新」でもう一度試せます");
}

TEST_F(NoticeTest, AFailureAtStartUpIsToldAndTheFormStillWorks) {
    sim->listable = false;
    THauptform* f = nullptr;
    const ShownBox box = ui->catchBox([&] { f = &start(); });
    EXPECT_TRUE(box.shown);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ui->rowCount(), 0);
    // Usable: the resize asks for a window as it does on an empty desktop...
    ui->type(f->Breite, "640");
    const ShownBox ask = ui->catchBox([&] { ui->click(f->anpassen); });
    EXPECT_EQ(ask.text, "ウィンドウを選んでください");
    // ...and once the desktop answers, a refresh lists it and a selection shows its size.
    sim->listable = true;
    EXPECT_FALSE(ui->catchBox([&] { ui->click(f->auffrischen); }).shown);
    ASSERT_EQ(ui->rowCount(), 1);
    pickEntry(*f, 0);
    EXPECT_EQ(f->Jetzigbreite.caption(), "100");
}

// A listed title that is also a dock's, the dock above: the lookup finds the dock, which the
// desktop keeps. The error display says so, once, though the raise is refused too.
TEST_F(NoticeTest, ADesktopsOwnWindowIsLeftAloneAndTheErrorDisplaySaysSo) {
    winsys::sim::SimWindow panel = window("Panel", {0, 0, 800, 30});
    panel.visible = false;
    panel.desktopsOwn = true;
    const winsys::Handle dock = sim->addOnTop(panel);
    sim->add(window("Panel", {50, 60, 350, 260}));
    THauptform& f = start();
    ASSERT_EQ(ui->rowCount(), 2) << "the editor and the one Panel; a dock is not listed";
    ASSERT_EQ(ui->rowText(1), "Panel");
    ui->click(f.Vorbringen);
    pickEntry(f, 1);
    const auto order = sim->stacking();
    ui->type(f.Breite, "640");
    const ShownBox box = ui->catchBox([&] { ui->click(f.anpassen); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, refusedText(winsys::Refusal::DesktopWindow));
    EXPECT_EQ(box.icon, Icon::Stop);
    EXPECT_TRUE(box.plainText);
    EXPECT_EQ(sim->window(dock)->rect, (winsys::Rect{0, 0, 800, 30}));
    EXPECT_EQ(sim->stacking(), order) << "nothing raised";
    EXPECT_EQ(sim->moveCount + sim->raiseCount, 0);
    // The form goes on as after any resize.
    EXPECT_EQ(f.Jetzigbreite.caption(), "640");
}

} // namespace
} // namespace ui_test
