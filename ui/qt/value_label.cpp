// SPDX-License-Identifier: MIT
// value_label.cpp: the accessible interface of value-showing labels.
#include "value_label.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

// Accessible interface for a label that shows a value: the label's text is given as its Value and
// is also appended to its Name, so a screen reader speaks both together.
class ValueLabelAccessible : public QAccessibleWidget {
public:
    explicit ValueLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    // Example: an accessible name "Width" and label text "640" give the Name "Width 640". With
    // empty label text, the Name is just the accessible name, with no trailing space.
    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const QLabel*>(widget());
        if (t == QAccessible::Value) return label->text();
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(QAccessible::Name);
            return label->text().isEmpty() ? name : name + u' ' + label->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// Returns null for anything but a QLabel whose accessibleValue property is true, so Qt goes on to
// its other factories and the default interface for every other widget.
QAccessibleInterface* valueLabelFactory(const QString& className, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (className != QLatin1String("QLabel") || !label ||
        !label->property("accessibleValue").toBool())
        return nullptr;
    return new ValueLabelAccessible(label);
}

} // namespace

void installValueLabelAccessibility() {
    // The function-local static runs the lambda only on the first call, so repeated calls install
    // the factory just once.
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    (void)installed;
}
