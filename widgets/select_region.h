// The sector-range dialog of the Create Image page: the user narrows the run
// of sectors to image with two spin boxes and a two-handle span slider under
// a percentage ruler.
//
// The dialog reads and writes GlobalApp's imaging range. Large sources are
// shown divided (see LoadSectorRange in core/sector_range.h) and mapped back
// to sectors when the dialog closes. Every way out of the dialog (its button
// or a close request) validates and stores a run; an invalid entry shows a
// message and stores the whole source. Escape does not close it.
//
// The starting box holds the first sector of the run and the ending box its
// last sector, both included, as partition tools print a partition. A typed
// number is taken when its box's editing ends; the two boxes never correct
// each other, and the run they give is checked when the dialog closes.
#pragma once

#include "widgets/frameless.h"

#include <QList>

class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class SpanSlider;

namespace Ui {

class SelectRegionWidget {
public:
    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QLabel* PixmapLabel = nullptr;
    QLabel* CreateImageLabel = nullptr;
    QSpinBox* StartingSectorSpinBox = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* EndingSectorSpinBox = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* label = nullptr;
    QFrame* line_2 = nullptr;
    QFrame* ScaleFrame = nullptr;
    QFrame* line = nullptr;
    QPushButton* CloseButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

class SelectRegionWidget : public ui::FramelessDialog, public Ui::SelectRegionWidget {
    Q_OBJECT
public:
    explicit SelectRegionWidget(QWidget* parent = nullptr);
    ~SelectRegionWidget() override;

    // Creates, styles, places and connects the span slider. Runs once, after
    // the constructor (it places the slider by the ruler's final width).
    void CreateSpanSlider();

    // Shows the imaging range's whole source in the spin boxes and the slider.
    void LoadSectorRange();
    // Stores the entered run in the imaging range; an invalid run shows a
    // message and stores the whole source. Always returns true.
    bool ValidateSectorRange();

    SpanSlider* spanSlider() const { return m_slider; }
    // The ruler's labels (numbers, major marks, minor marks), empty at a
    // scale with no image set.
    const QList<QLabel*>& rulerLabels() const { return m_ruler; }
    QLabel* titleTextLabel() const { return m_title.textLabel; }

public Q_SLOTS:
    void OnSetRange();

protected:
    void closeEvent(QCloseEvent* e) override;
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void BuildRangeRuler();

    SpanSlider* m_slider = nullptr;
    QList<QLabel*> m_ruler;
    ui::TitleStrip m_title;
};
