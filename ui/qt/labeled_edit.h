// SPDX-License-Identifier: MIT
// labeled_edit.h: a line edit with its caption label standing to its left.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class LabeledEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText)
    Q_PROPERTY(int labelSpacing READ labelSpacing WRITE setLabelSpacing)

public:
    explicit LabeledEdit(QWidget* parent = nullptr);
    ~LabeledEdit() override;

    QString labelText() const;
    void setLabelText(const QString& text);
    int labelSpacing() const { return spacing_; }
    void setLabelSpacing(int pixels);
    QLabel* label() const { return label_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeLabel();

    // The label is a sibling, not a child, so it can stand outside the edit.
    QPointer<QLabel> label_;
    int spacing_ = 3;
};
