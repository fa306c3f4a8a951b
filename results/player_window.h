// The media player of the results window's preview pane: audio and video
// through QtMultimedia (a QMediaPlayer with a QAudioOutput and a
// QVideoWidget) and a transport bar of its own (play, pause, stop and the
// position), centred in the pane's media area.
//
// openFile() hands the player a file and starts playback at once; a file
// the backend cannot play (a cut MP4 without its index, a codec that is not
// installed) shows "This file cannot be played." in place of the video and
// releases the file. CloseMedia() stops playback and releases the file, so
// that the window can delete it.
//
// openFile() records the file's size in GlobalApp's MediaFileSize. Each
// playback start (also after a pause) runs one resize nudge: a 50 ms timer
// adds NudgeStep(MediaFileSize) per tick, and once the sum reaches 1.0 the
// media view grows by 10 pixels (video) or 1 pixel (audio) and returns to
// its size, so that it lays out its picture again once the backend has
// settled; the larger the file, the later. A file of 0 bytes never gets
// there.
//
// Threads: GUI thread only. The backend loads and plays asynchronously:
// nothing here waits for it.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QAudioOutput;
class QGridLayout;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QTimer;
class QVideoWidget;

class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    // The player lays itself out centred in `parent` (the media area),
    // 380 x 188 times the window's scale.
    explicit PlayerWindow(QWidget* parent);
    ~PlayerWindow() override;

    // Stops playback and closes the file (the backend lets go of it).
    void CloseMedia();
    // Stops playback and keeps the file.
    void StopPlayback();

    bool isVideo() const { return m_isVideo; }
    // True while the last file opened could not be played.
    bool unplayable() const { return m_unplayable; }
    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* audioOutput() const { return m_audio; }
    QVideoWidget* videoWidget() const { return m_video; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* playButton() const { return m_play; }
    QPushButton* pauseButton() const { return m_pause; }
    QPushButton* stopButton() const { return m_stop; }
    QSlider* positionSlider() const { return m_position; }
    QLabel* timeLabel() const { return m_time; }
    // What shows the file: the video area, or the audio face.
    QWidget* mediaView() const;
    // The resize nudge's timer (null until playback first starts) and the
    // sum of its steps since the last start.
    QTimer* nudgeTimer() const { return m_nudgeTimer; }
    float nudgeFactor() const { return m_nudgeFactor; }

    // What one 50 ms tick of the nudge adds for a file of `size` bytes:
    // 0.08 from 15 MiB, 0.1 from 10 MiB, 0.15 from 5 MiB, 0.2 from 1 byte,
    // nothing for 0 bytes.
    static float NudgeStep(std::uint64_t size);

    // "m:ss / m:ss" of a position and a duration in milliseconds (hours
    // first when the duration reaches one).
    static QString TimeText(qint64 positionMs, qint64 durationMs);

    // How long a file may stay loading before it counts as one that cannot
    // be played (a backend that never answers must not leave the pane
    // waiting).
    void setLoadTimeout(int ms);

public Q_SLOTS:
    // Opens `path` (an empty path opens nothing) and plays it; `video`
    // chooses the video area or the audio-only face.
    void openFile(const QString& path, bool video);

Q_SIGNALS:
    // Playback is to stop (the transport's Stop and CloseMedia emit it).
    void StopProcess();
    // Playback started (also after a pause).
    void playbackStarted();

protected:
    void changeEvent(QEvent* event) override;

private:
    void onPlaybackStateChanged(int state);
    void OnVideoTimer();
    void onMediaStatusChanged(int status);
    void showUnplayable();
    void updateTime();
    void setTransportEnabled(bool on);
    void retranslate();

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoWidget* m_video = nullptr;
    QLabel* m_audioFace = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_stop = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QTimer* m_loadTimer = nullptr;
    QTimer* m_nudgeTimer = nullptr;
    float m_nudgeFactor = 0.0f;
    bool m_isVideo = false;
    bool m_unplayable = false;
    bool m_sliderHeld = false;
};
