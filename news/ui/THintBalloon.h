#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

// The notice balloon: a small frameless tool-tip window placed below and to the left of the point it
// marks. It closes itself on a mouse press or a key press anywhere in the application, or when the
// application stops being the active one; a click on the balloon itself goes on to what lies below it.
class THintBalloon : public QWidget
{
    Q_OBJECT

public:
    explicit THintBalloon(const QString& text, QWidget* owner);
    ~THintBalloon() override;

    QString Text() const { return FText; }
    // Places the balloon for the screen point and shows it.
    void ShowAt(const QPoint& screenPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PassClickOn(const QPoint& screenPoint, Qt::MouseButton button);
    void ApplicationStateChanged(Qt::ApplicationState state);

    QString FText;
};
