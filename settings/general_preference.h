// The "Preview" page of the preferences dialog: the switch that turns file
// previews during a scan on or off, and the check box for previewing damaged
// photos in safe mode. Both live in the user store ("ShowPreviewDuringScanning"
// and "ConvertPreview"), read when the dialog opens and written when it
// closes; a first reading writes the defaults (off, and safe mode on).
#pragma once

#include <QWidget>
#include <array>

class GeneralSwitch;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;

namespace Ui {

class PreviewSettingsWdgt {
public:
    QLabel* PreviewDescLabel = nullptr;
    QCheckBox* PreviewCheckBox = nullptr;
    QLabel* CheckBoxPreviewLabel = nullptr;
    QFrame* m_pTurnSwitchFrame = nullptr;
    QLabel* m_pToggleSwitchLabel = nullptr;
    QLabel* m_pToggleSwitchTextLabel = nullptr;
    QLabel* PreviewHeadingLabel = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

} // namespace Ui

class GeneralPreference : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPreference(QWidget* parent = nullptr);

    // The user store keys of this page.
    static constexpr const char* kPreviewDuringScanKey = "ShowPreviewDuringScanning";
    static constexpr const char* kConvertPreviewKey = "ConvertPreview";

    // 96-DPI page width and height, then x, y, width, height of the heading,
    // the explanation, the switch frame, the switch picture, the switch text,
    // the check box and its explanation.
    using Geometry = std::array<int, 30>;
    static Geometry geometryForLanguage();

    // Brings the switch and the check box in line with the user store,
    // writing the defaults of keys that are not there.
    void LoadPreviewSettings();
    // Writes both keys from the switch's choice and the check box.
    void SavePreviewSettings();

    Ui::PreviewSettingsWdgt form;
    GeneralSwitch* TurnSwitch = nullptr;
    QGridLayout* TurnSwitchLayout = nullptr;
    Geometry PreviewSettingsGeometry{};

public Q_SLOTS:
    // Puts the switch at its end (on from 50), with its picture, text and
    // the choice byte that is saved.
    void OnSetSliderImage();

protected:
    void changeEvent(QEvent* e) override;

private:
    void applyGeometry(bool all);
    void applySwitchText();
};
