#pragma once

#include <QImage>
#include <QWidget>

// A canvas that draws its backdrop picture from its top-left corner, unscaled.
// Where the picture does not reach, whatever lies behind the canvas shows
// through; the canvas never takes the keyboard focus.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setBackdrop(const QImage& picture);
    QImage backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_backdrop;
};
