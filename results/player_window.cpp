/*
 * Plays one audio or video file at a time in a fixed-size panel with play, pause, stop and seek
 * controls. openFile sets the source, starts playback and arms a load timer; from then on the
 * media player's signals move the slider, refresh the time and either disarm that timer or replace
 * the view with a message. Each start of playback also runs a short timer that ends by resizing
 * the view for a moment, at a pace set by the file size kept in the global UI state. m_unplayable
 * makes a failure count once per file, and openFile clears it.
 */
#include "results/player_window.h"

#include "core/global_app.h"
#include "widgets/scaling.h"

#include <QAudioOutput>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <algorithm>
#include <climits>

namespace {

// Whole seconds, rounded down, with a negative time shown as zero: 59999 ms gives 0:59. The
// leading field is not padded.
QString clock(qint64 ms, bool hours)
{
    const qint64 s = ms < 0 ? 0 : ms / 1000;
    if (hours)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

PlayerWindow::PlayerWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("playerWindow"));
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);

    m_video = new QVideoWidget(this);
    m_video->setAspectRatioMode(Qt::KeepAspectRatio);
    m_player->setVideoOutput(m_video);
    m_audioFace = new QLabel(this);
    m_audioFace->setAlignment(Qt::AlignCenter);
    m_audioFace->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(QFont(QStringLiteral("Segoe UI"), 10));

    auto transportButton = [this](QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(this);
        b->setIcon(style()->standardIcon(icon));
        b->setFixedSize(ui::scaled(28), ui::scaled(22));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_play = transportButton(QStyle::SP_MediaPlay);
    m_pause = transportButton(QStyle::SP_MediaPause);
    m_stop = transportButton(QStyle::SP_MediaStop);
    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setFocusPolicy(Qt::NoFocus);
    m_position->setRange(0, 0);
    m_time = new QLabel(this);
    m_time->setFont(QFont(QStringLiteral("Segoe UI"), 8));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_time->setMinimumWidth(ui::scaled(70));

    auto* transport = new QGridLayout;
    transport->setContentsMargins(0, ui::scaled(2), 0, 0);
    transport->setHorizontalSpacing(ui::scaled(3));
    transport->addWidget(m_play, 0, 0);
    transport->addWidget(m_pause, 0, 1);
    transport->addWidget(m_stop, 0, 2);
    transport->addWidget(m_position, 0, 3);
    transport->addWidget(m_time, 0, 4);
    transport->setColumnStretch(3, 1);

    // The video, the audio face and the message share one place.
    auto* body = new QGridLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_video, 0, 0);
    body->addWidget(m_audioFace, 0, 0);
    body->addWidget(m_message, 0, 0);
    body->setRowStretch(0, 1);
    body->addLayout(transport, 1, 0);
    m_audioFace->hide();
    m_message->hide();
    setFixedSize(ui::scaled(380), ui::scaled(188));

    // Centred in the media area: a 3 x 3 grid with the player in the middle.
    if (parent) {
        // This becomes the parent's own layout, so the parent must not have one already. The empty
        // outer rows and columns share the spare space equally, which keeps the player in the
        // middle.
        auto* grid = new QGridLayout(parent);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(this, 1, 1);
        grid->setColumnMinimumWidth(1, ui::scaled(380));
        for (int i : {0, 2}) {
            grid->setRowStretch(i, 1);
            grid->setColumnStretch(i, 1);
        }
    }

    connect(m_play, &QPushButton::clicked, m_player, &QMediaPlayer::play);
    connect(m_pause, &QPushButton::clicked, m_player, &QMediaPlayer::pause);
    // The button only raises the signal, which the next connection turns into a stop. StopPlayback
    // and CloseMedia raise the same signal, so listeners hear of all three.
    connect(m_stop, &QPushButton::clicked, this, &PlayerWindow::StopProcess);
    connect(this, &PlayerWindow::StopProcess, m_player, &QMediaPlayer::stop);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) { onPlaybackStateChanged(s); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus s) { onMediaStatusChanged(s); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error e, const QString&) {
        if (e != QMediaPlayer::NoError)
            showUnplayable();
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 d) {
        // The slider works in int milliseconds while the player reports 64 bits, so longer
        // durations are cut to INT_MAX.
        m_position->setRange(0, static_cast<int>(std::clamp<qint64>(d, 0, INT_MAX)));
        updateTime();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
        // While the user drags, playback must not pull the handle back; the time text still
        // follows the player. The seek happens once, on release.
        if (!m_sliderHeld)
            m_position->setValue(static_cast<int>(std::clamp<qint64>(p, 0, INT_MAX)));
        updateTime();
    });
    connect(m_position, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
    connect(m_position, &QSlider::sliderReleased, this, [this] {
        m_sliderHeld = false;
        m_player->setPosition(m_position->value());
    });
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(15000);
    // Covers a backend that neither loads the file nor reports an error. A file that got past
    // loading by then is left alone.
    connect(m_loadTimer, &QTimer::timeout, this, [this] {
        const QMediaPlayer::MediaStatus s = m_player->mediaStatus();
        if (s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::StalledMedia || s == QMediaPlayer::NoMedia)
            showUnplayable();
    });
    setTransportEnabled(false);
    retranslate();
    updateTime();
}

void PlayerWindow::setLoadTimeout(int ms)
{
    // Also applies to a wait already under way, which starts over with the new length.
    m_loadTimer->setInterval(ms);
}

PlayerWindow::~PlayerWindow()
{
    // The backend lets go of the file before the widgets go.
    m_player->stop();
    m_player->setSource(QUrl());
}

void PlayerWindow::openFile(const QString& path, bool video)
{
    m_isVideo = video;
    // Cleared before the new source is set, so that a release still queued from an earlier failure
    // finds it false and leaves the new file alone.
    m_unplayable = false;
    m_message->hide();
    m_video->setVisible(video);
    m_audioFace->setVisible(!video);
    m_position->setValue(0);
    if (path.isEmpty())
        return;
    // Stored before play, because OnVideoTimer takes its step from this size.
    GlobalAppInstance().ui.MediaFileSize = static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(path).size(), 0));
    m_audioFace->setText(QFileInfo(path).suffix().toUpper());
    setTransportEnabled(true);
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    m_loadTimer->start();
}

void PlayerWindow::CloseMedia()
{
    // Stopped first, so the wait for the closed file cannot run out later.
    m_loadTimer->stop();
    Q_EMIT StopProcess();
    m_player->setSource(QUrl());
    m_position->setRange(0, 0);
    setTransportEnabled(false);
    updateTime();
}

void PlayerWindow::StopPlayback()
{
    Q_EMIT StopProcess();
}

void PlayerWindow::onPlaybackStateChanged(int state)
{
    // Resuming after a pause passes here too, so it repeats the nudge and the playbackStarted
    // signal.
    if (state != QMediaPlayer::PlayingState)
        return;
    // One timer serves every start: a nudge still running starts over.
    if (!m_nudgeTimer) {
        m_nudgeTimer = new QTimer(this);
        m_nudgeTimer->setInterval(50);
        connect(m_nudgeTimer, &QTimer::timeout, this, &PlayerWindow::OnVideoTimer);
    }
    m_nudgeTimer->stop();
    m_nudgeFactor = 0.0f;
    m_nudgeTimer->start();
    Q_EMIT playbackStarted();
}

// The share of the delay that one 50 ms tick adds; larger files wait longer. 20 MiB adds 0.08, so
// 1.0 is reached on tick 13, about 650 ms; 5 MiB adds 0.15 and needs 7 ticks, about 350 ms.
float PlayerWindow::NudgeStep(std::uint64_t size)
{
    constexpr std::uint64_t MiB = 1048576;
    if (size >= 15 * MiB)
        return 0.08f;
    if (size >= 10 * MiB)
        return 0.1f;
    if (size >= 5 * MiB)
        return 0.15f;
    return size > 0 ? 0.2f : 0.0f;
}

QWidget* PlayerWindow::mediaView() const
{
    return m_isVideo ? static_cast<QWidget*>(m_video) : static_cast<QWidget*>(m_audioFace);
}

void PlayerWindow::OnVideoTimer()
{
    m_nudgeFactor += NudgeStep(GlobalAppInstance().ui.MediaFileSize);
    if (m_nudgeFactor < 1.0f)
        return;
    QWidget* view = mediaView();
    const int w = view->width();
    const int h = view->height();
    // Grown and set back within one call: the view gets real size changes but ends at the size the
    // layout gave it.
    view->resize(w, h + (m_isVideo ? 10 : 1));
    view->resize(w, h);
    m_nudgeTimer->stop();
}

void PlayerWindow::onMediaStatusChanged(int status)
{
    // The three statuses named below mean that loading is still pending, so they leave the timer
    // running; any other valid status ends the wait.
    if (status == QMediaPlayer::InvalidMedia)
        showUnplayable();
    else if (status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::StalledMedia &&
             status != QMediaPlayer::NoMedia)
        m_loadTimer->stop();
}

void PlayerWindow::showUnplayable()
{
    // One bad file can be reported by the error signal, the status and the timer; only the first
    // counts. With no source there is nothing to fail, so late reports after CloseMedia are
    // dropped.
    if (m_unplayable || m_player->source().isEmpty())
        return;
    m_unplayable = true;
    m_loadTimer->stop();
    m_video->hide();
    m_audioFace->hide();
    m_message->show();
    setTransportEnabled(false);
    // Released from the event loop: the backend is still inside its report.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because openFile may have run since this call was queued.
            if (m_unplayable) {
                m_player->stop();
                m_player->setSource(QUrl());
            }
        },
        Qt::QueuedConnection);
}

void PlayerWindow::updateTime()
{
    m_time->setText(TimeText(m_player->position(), m_player->duration()));
}

QString PlayerWindow::TimeText(qint64 positionMs, qint64 durationMs)
{
    // The duration picks the format for both halves, so the text keeps its shape during playback:
    // 65000 of 3600000 ms gives 0:01:05 / 1:00:00, and 65000 of 754000 ms gives 1:05 / 12:34.
    const bool hours = durationMs >= 3600000;
    return clock(positionMs, hours) + QStringLiteral(" / ") + clock(durationMs, hours);
}

void PlayerWindow::setTransportEnabled(bool on)
{
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_pause),
                       static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_position)})
        w->setEnabled(on);
}

void PlayerWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Runs from the constructor and on each language change. The message text is set even while
// hidden, so showUnplayable only has to show it.
void PlayerWindow::retranslate()
{
    m_play->setToolTip(tr("Play"));
    m_pause->setToolTip(tr("Pause"));
    m_stop->setToolTip(tr("Stop"));
    m_message->setText(tr("This file cannot be played."));
}
