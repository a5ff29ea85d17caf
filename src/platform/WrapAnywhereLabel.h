#pragma once

#include <QLabel>
#include <QTextOption>

// A plain-text label whose lines break between words and, where a word is
// wider than the label, inside it: a long path without blanks is read whole
// instead of running out of the label.
class WrapAnywhereLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr QTextOption::WrapMode kWrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

    explicit WrapAnywhereLabel(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextOption textOption() const;
    QSize textSize(int width) const;
};
