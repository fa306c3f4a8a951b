#include "results/scan_progress_view.h"

#include "core/global_app.h"
#include "core/size_text.h"
#include "widgets/message_dialogs.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

namespace results {

namespace {

struct PhaseColour {
    int r, g, b;
    const char* picture;
};
constexpr PhaseColour kPhaseColours[6] = {
    {255, 96, 0, "img_Orange.png"},  {35, 199, 104, "img_Green.png"}, {241, 95, 116, "img_Pink.png"},
    {0, 255, 210, "img_Aqua.png"},   {247, 216, 66, "img_Yellow.png"}, {96, 138, 232, "img_Blue.png"},
};

constexpr const char* kLookingHeading =
    QT_TRANSLATE_NOOP("ScanResults", "Software is looking for your recoverable files.");
constexpr const char* kLookingDetail =
    QT_TRANSLATE_NOOP("ScanResults", "This may take some time depending on the size and condition of your storage media.");
constexpr const char* kCalculating = QT_TRANSLATE_NOOP("ScanResults", "Calculating...");

QString resultsText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

int graphMode()
{
    return GlobalAppInstance().ui.GraphMode.load();
}

} // namespace

ScanProgressView::ScanProgressView(ScanControl::Progress& progress, QObject* parent)
    : QObject(parent), m_progress(progress)
{
}

void ScanProgressView::setWidgets(const Widgets& widgets)
{
    m_widgets = widgets;
}

void ScanProgressView::setElidedText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    const QFontMetrics fm(label->font());
    if (label->width() < fm.horizontalAdvance(text)) {
        label->setToolTip(text);
        label->setText(fm.elidedText(text, Qt::ElideRight, label->width()));
    } else {
        label->setText(text);
    }
}

QString ScanProgressView::scanInfoText(const QString& heading, const QString& detail)
{
    static const QString paragraph = QStringLiteral(
        "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
        "text-indent:0px;\">");
    return QStringLiteral("<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body style=\" "
                          "font-family:'Segoe UI'; font-size:11pt; font-weight:400; font-style:normal;\">") +
           paragraph + QStringLiteral("<span style=\" font-size:10pt; font-weight:600;\">") + heading +
           QStringLiteral("</span></p>") + paragraph + QStringLiteral("<span style=\" font-size:10pt;\">") + detail +
           QStringLiteral("</span></p></body></html>");
}

void ScanProgressView::styleGraphs(int mode, double maximum)
{
    const PhaseColour& c = kPhaseColours[mode - 1];
    const QColor colour(c.r, c.g, c.b, 255);
    const QGradientStops stops{{0.0, colour}, {0.5, colour}, {1.0, colour}};
    for (ui::RoundGraph* g : {m_widgets.graph.data(), m_widgets.smallGraph.data()}) {
        if (!g)
            continue;
        g->SetStartAngle(-135);
        g->SetDecimals(0);
        g->SetGradientStops(stops);
        g->setMaximum(maximum);
        g->setValue(0.0);
    }
}

void ScanProgressView::showPhasePicture(int mode)
{
    if (m_widgets.phaseText)
        m_widgets.phaseText->setText(m_progress.phaseText);
    if (!m_widgets.phasePicture)
        return;
    m_widgets.phasePicture->clear();
    ui::setSetPixmap(m_widgets.phasePicture, QStringLiteral("Resources"),
                     QString::fromLatin1(kPhaseColours[mode - 1].picture));
}

void ScanProgressView::setMaximum(ulong maximum)
{
    if (!m_widgets.graph)
        return;
    if (m_widgets.scanMovie)
        m_widgets.scanMovie->stop();
    if (m_widgets.phasePicture)
        m_widgets.phasePicture->clear();
    m_progress.maximum = maximum;
    // Read once: the worker may change the global mode between two reads.
    const int mode = graphMode();
    if (mode < 1 || mode > 6)
        return;
    styleGraphs(mode, static_cast<double>(maximum));
    showPhasePicture(mode);
}

void ScanProgressView::resetPhase(QString phaseText)
{
    m_progress.phaseText = phaseText;
    if (!m_widgets.graph)
        return;
    if (m_widgets.remaining)
        m_widgets.remaining->setText(resultsText(kCalculating));
    const int mode = graphMode();
    if (mode < 1 || mode > 6)
        return;
    styleGraphs(mode, 0.0);
    showPhasePicture(mode);
}

void ScanProgressView::setValue(ulong value)
{
    if (!m_widgets.graph)
        return;
    m_widgets.graph->setValue(static_cast<double>(value));
    if (m_widgets.smallGraph)
        m_widgets.smallGraph->setValue(static_cast<double>(value));
    ScanControl::updateTimes(m_progress, value, value == 0 ? 0 : elapsedMs() / 1000);
    if (value == 0)
        return;
    // A text left empty (no estimate yet) keeps the one shown.
    if (!m_progress.elapsedText.isEmpty())
        setElidedText(m_widgets.elapsed, m_progress.elapsedText);
    if (!m_progress.remainingText.isEmpty())
        setElidedText(m_widgets.remaining, m_progress.remainingText);
}

void ScanProgressView::showActivity(QString text)
{
    setElidedText(m_widgets.activity, text);
}

void ScanProgressView::showFoundCounts()
{
    const ScanState& s = GlobalAppInstance().scan;
    setElidedText(m_widgets.found, FormatFoundSummary(s.FoundBytes, s.FoundFileCount, s.FoundFolderCount));
}

void ScanProgressView::enableStop(int enable)
{
    if (m_widgets.stop)
        m_widgets.stop->setEnabled(enable != 0);
}

void ScanProgressView::phaseStarted(uint)
{
    // The searches for critical information included: the window keeps its
    // usual text and its Stop button.
    phaseEnded();
}

void ScanProgressView::phaseEnded()
{
    if (m_widgets.scanInfo)
        m_widgets.scanInfo->setText(scanInfoText(resultsText(kLookingHeading), resultsText(kLookingDetail)));
}

ExtendedMessageDlg* ScanProgressView::prepareStopQuestion()
{
    ExtendedMessageDlg* dlg = m_widgets.stopQuestion;
    if (!dlg)
        return nullptr;
    dlg->NoButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    dlg->YesButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    dlg->YesButton->setChecked(false);
    dlg->NoButton->setChecked(false);
    dlg->YesButton->show();
    dlg->NoButton->show();
    dlg->CancelButton->hide();
    dlg->ProceedButton->hide();
    return dlg;
}

namespace {

int stopAnswerOf(const ExtendedMessageDlg& dlg, bool accepted)
{
    if (!accepted)
        return -1;
    if (dlg.YesButton->isChecked())
        return 1;
    return dlg.NoButton->isChecked() ? 0 : -1;
}

} // namespace

int ScanProgressView::askStop()
{
    ExtendedMessageDlg* dlg = runQuestion ? prepareStopQuestion() : nullptr;
    return dlg ? stopAnswerOf(*dlg, runQuestion(dlg)) : -1;
}

void ScanProgressView::askStop(std::function<void(int answer)> answered)
{
    if (!openQuestion) {
        answered(askStop());
        return;
    }
    // Already open: its answer is still to come.
    if (m_widgets.stopQuestion && m_widgets.stopQuestion->isVisible())
        return;
    ExtendedMessageDlg* dlg = prepareStopQuestion();
    if (!dlg) {
        answered(-1);
        return;
    }
    openQuestion(dlg, [dlg = QPointer<ExtendedMessageDlg>(dlg), answered = std::move(answered)](bool accepted) {
        answered(dlg ? stopAnswerOf(*dlg, accepted) : -1);
    });
}

void ScanProgressView::drawNow()
{
    QWidget* const shown[] = {m_widgets.graph,   m_widgets.smallGraph, m_widgets.activity,
                              m_widgets.found,   m_widgets.elapsed,    m_widgets.remaining};
    for (QWidget* w : shown)
        if (w && w->isVisible())
            w->repaint();
}

void ScanProgressView::closeStopQuestion()
{
    ExtendedMessageDlg* dlg = m_widgets.stopQuestion;
    if (!dlg || !dlg->isVisible())
        return;
    dlg->YesButton->setChecked(false);
    dlg->NoButton->setChecked(false);
    dlg->reject();
}

} // namespace results
