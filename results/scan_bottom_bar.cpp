/*
 * Arranges the strip under the results in nested grids and switches its Stop button and deep-scan
 * hint between the scanning and the finished state. The bar creates some widgets itself and only
 * places the status text, Deep Scan and Recover, which the caller hands in. The show methods and
 * release work on the pointers that build sets, without null checks of their own in the show
 * methods, so build has to come first.
 */
#include "results/scan_bottom_bar.h"

#include "results/scan_results.h"
#include "results/unreadable_ranges_dialog.h"
#include "widgets/dialog_parts.h"
#include "widgets/release_later.h"
#include "widgets/scaling.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace results {

QString ScanBottomBar::deepScanHint()
{
    return ScanResults::tr("If you can't find the desired files in the search result above, click on 'Deep Scan' "
                           "to run more thorough scan.");
}

void ScanBottomBar::build(QWidget* window, QLabel* status, QPushButton* deepScan, QPushButton* recover)
{
    m_lineLabel = new QLabel(window);
    m_lineLabel->setFixedHeight(1);
    m_lineLabel->setScaledContents(true);
    // Made without a parent; it gets one when the finished layout is installed on a widget.
    m_hintImage = new QLabel;
    m_hintImage->setFixedSize(ui::scaled(20), ui::scaled(20));
    m_hintImage->setScaledContents(true);
    m_hintImage->setToolTip(deepScanHint());
    m_hintImage->hide();
    m_hintLabel = new QLabel(ScanResults::tr("Deep Scan"), window);
    m_hintLabel->setToolTip(deepScanHint());
    m_hintLabel->hide();
    m_stopButton = new QPushButton(window);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    m_stopButton->setText(ScanResults::tr("Stop"));

    m_layout = ui::zeroGrid();
    auto* lineGrid = ui::zeroGrid();
    lineGrid->addWidget(m_lineLabel, 0, 0);
    m_layout->addLayout(lineGrid, 0, 0);
    m_layout->setRowMinimumHeight(0, 1);
    auto* bar = ui::zeroGrid();
    // Columns 0, 2 and 7 are plain gaps. Columns 1 and 4 have equal stretch, which keeps the hint
    // between them and pushes Stop and Recover to the right edge.
    bar->setColumnMinimumWidth(0, ui::scaled(20));
    bar->addWidget(status, 0, 1);
    // Under the summary: the scan's unreadable areas, opening their list.
    bar->addWidget(new UnreadableAreasLink(window), 1, 1);
    bar->setColumnStretch(1, 1);
    bar->setColumnMinimumWidth(2, ui::scaled(20));
    auto* hint = ui::zeroGrid();
    hint->setSpacing(2);
    hint->addWidget(m_hintImage, 0, 0, Qt::AlignVCenter);
    hint->addWidget(m_hintLabel, 0, 1, Qt::AlignVCenter);
    hint->addWidget(deepScan, 0, 2, Qt::AlignVCenter);
    bar->addLayout(hint, 0, 3);
    bar->setColumnStretch(4, 1);
    bar->addWidget(m_stopButton, 0, 5);
    bar->addWidget(recover, 0, 6);
    bar->setColumnMinimumWidth(7, ui::scaled(20));
    m_layout->addLayout(bar, 1, 0);
    m_layout->setRowMinimumHeight(1, ui::scaled(60));
}

void ScanBottomBar::release()
{
    // The line label is not in this list; as a child of the window it is deleted with it.
    ui::releaseAllLater(m_stopButton, m_hintLabel, m_hintImage);
}

void ScanBottomBar::showScanning()
{
    m_stopButton->show();
    // Showing alone would not revive a Stop button that was disabled during an earlier scan.
    m_stopButton->setEnabled(true);
    m_hintImage->hide();
    m_hintLabel->hide();
}

void ScanBottomBar::showScanEnd(bool deep)
{
    m_stopButton->hide();
    // After a quick scan deep is false, so the hint appears. The Deep Scan button beside it is not
    // switched here.
    m_hintImage->setVisible(!deep);
    m_hintLabel->setVisible(!deep);
}

} // namespace results
