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
