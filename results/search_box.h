// The search box of the results window: a line edit with a hint image, the
// Find, Find Next and clear buttons, Ctrl+F and Ctrl+G, and the find engine
// it hands the text to.
//
// States: empty (hint, Find), typing (clear button, Find), searched (Find
// Next, the text kept). Enter starts one search per text; further hits come
// from Find Next or Ctrl+G. No search starts while a list is filled.
#pragma once

#include "results/find_engine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

class QShortcut;

class CustomLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomLineEdit(QWidget* parent = nullptr);

Q_SIGNALS:
    void OnEditBoxPressed();
    void OnEditBoxDefault();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class ClearButton : public QPushButton {
    Q_OBJECT
public:
    explicit ClearButton(QWidget* parent = nullptr);

public Q_SLOTS:
    void textChanged(const QString& text);
};

class CustomSearchWidget : public QLabel {
    Q_OBJECT
public:
    explicit CustomSearchWidget(QWidget* parent = nullptr);
    ~CustomSearchWidget() override;

    // The text a search uses: "*." at the start loses its star.
    QString SearchText() const;

    CustomLineEdit* lineEdit = nullptr;
    QPushButton* findButton = nullptr;
    QPushButton* findNextButton = nullptr;
    ClearButton* clearButton = nullptr;
    QLabel* hintLabel = nullptr;
    FindFile finder;
    QShortcut* findShortcut = nullptr;
    QShortcut* findNextShortcut = nullptr;

public Q_SLOTS:
    void OnCustomLineEditPressed();
    void SearchNow();
    void OnnCustomLineEditTextChanged(const QString& text);
    void OnCustomLineEditClear();
    void SetEditBoxDefault();
    void OnFindText();
    void OnFindNext();
    void OnFindUsingShortcut();
    void OnFindNextUsingShortcut();
    void ShowFindNextBtn();
    void OnInfo(const QString& text);
    void OnClearSearchBox();

public:
    // Shows the engine's messages (default: the small message dialog).
    std::function<void(const QString&)> showInfo;

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void retranslate();
    void startSearch(bool next);
    bool m_forwarding = false;
};
