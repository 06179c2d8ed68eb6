// SPDX-License-Identifier: MIT
// refresh_form.cpp: a list refresh through the real THauptform on Qt's xcb platform, as a whole
// process.
//
// The form's creation handler refreshes the list once (ListeAuffrischen with the real
// FensterAufzaehlen); the form is never shown. --report prints "listed N round_trips R".
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool report = argc > 1 && std::strcmp(argv[1], "--report") == 0;
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::string error;
    auto opened = winsys::x11::X11Backend::open(nullptr, &error);
    if (!opened) {
        std::fprintf(stderr, "bench_refresh_form: %s\n", error.c_str());
        return 1;
    }
    auto& backend = static_cast<winsys::x11::X11Backend&>(winsys::install(std::move(opened)));
    QApplication application(argc, argv);
    QtWidgetSet widgets;
    installWidgetSet(&widgets);
    const auto before = backend.roundTrips();
    THauptform form;
    if (report)
        std::printf("listed %d round_trips %llu\n", form.Fensterliste.count(),
                    static_cast<unsigned long long>(backend.roundTrips() - before));
    return 0;
}
