// SPDX-License-Identifier: MIT
// refresh_notice.cpp: the notice of a failed enumeration.
#include "app/refresh_notice.h"

#include "app/reason_texts.h"
#include "ui/components/application.h"

RefreshNotice::RefreshNotice(std::unique_ptr<winsys::Backend> backend)
    : ForwardingBackend(std::move(backend)) {}

bool RefreshNotice::enumerate(winsys::EnumCallback visit, std::intptr_t param) {
    const bool listed = ForwardingBackend::enumerate(visit, param);
    if (listed) {
        failing_ = false;
    } else if (!failing_) {
        failing_ = true;
        ShowMessage(refreshFailedText(failure()));
    }
    return listed;
}

std::string refreshFailedText(const winsys::Reason& reason) {
    std::string text = "ウィンドウの一覧を取得できませんでした\n";
    if (const std::string why = reasonText(reason); !why.empty()) {
        text += why;
        text += '\n';
    }
    text += "「リスト更新」でもう一度試せます";
    return text;
}

std::string refusedText(winsys::Refusal why) {
    switch (why) {
    case winsys::Refusal::DesktopWindow:
        return "デスクトップ自身のウィンドウ（パネル、ドック、デスクトップ）は変更できません";
    case winsys::Refusal::None:
        break;
    }
    return {};
}

bool RefreshNotice::moveResize(winsys::Handle window, int x, int y, int width, int height,
                               bool repaint) {
    const bool moved = ForwardingBackend::moveResize(window, x, y, width, height, repaint);
    shownFor_ = 0;
    if (const std::string text = moved ? std::string() : refusedText(refusal()); !text.empty()) {
        widgetSet().showErrorDisplay(text);
        shownFor_ = window;
    }
    return moved;
}

bool RefreshNotice::raise(winsys::Handle window) {
    const bool raised = ForwardingBackend::raise(window);
    const bool told = shownFor_ == window;
    shownFor_ = 0;
    if (const std::string text = raised ? std::string() : refusedText(refusal());
        !text.empty() && !told)
        widgetSet().showErrorDisplay(text);
    return raised;
}
