// The picture tiles of the start pages: a push button with a bold title line
// and a grey description line over a background picture that the page sets
// as a style sheet. Three classes differ only in a few layout constants.
//
// Each reports the mouse entering and leaving it and, from its own click
// slot (connected before any page connects to clicked()), OnItemClicked with
// its ItemText.
#pragma once

#include <QPushButton>
#include <QString>

class QEnterEvent;
class QLabel;

class PictureTileButton : public QPushButton {
    Q_OBJECT
public:
    QLabel* TitleLabel = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QString ItemText;

    ~PictureTileButton() override;

Q_SIGNALS:
    void OnMouseLeave();
    void OnMouseEnter();
    void OnItemClicked(QString text);

protected:
    // Layout constants in 96-DPI pixels.
    struct Layout {
        int titleHeight;       // H: title line height (scaled)
        int topRow;            // R: empty row above the title (scaled)
        int leftColumn;        // W: empty column left of the texts (scaled)
        int margins[4];        // M: left, top, right, bottom
        bool scaleMargins;
    };
    PictureTileButton(const Layout& layout, QWidget* parent);

    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

// The recovery-category tiles of the home page.
class CustomButton : public PictureTileButton {
    Q_OBJECT
public:
    explicit CustomButton(QWidget* parent = nullptr);
public Q_SLOTS:
    void OnCustomButtonClicked();
};

// The "Other Locations" tiles of the location page.
class CustomOptionButton : public PictureTileButton {
    Q_OBJECT
public:
    explicit CustomOptionButton(QWidget* parent = nullptr);
public Q_SLOTS:
    void OnCustomOptionButtonClicked();
};

// The "Common Locations" tiles of the location page.
class CustomTopButton : public PictureTileButton {
    Q_OBJECT
public:
    explicit CustomTopButton(QWidget* parent = nullptr);
public Q_SLOTS:
    void OnCustomTopButtonClicked();
};
