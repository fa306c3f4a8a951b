// The three questions of a saving pass: a name that exists, a stop request
// while a file is being written, and data that could not be read.
//
// The saving thread calls these on the thread the object lives in (the GUI
// thread) through blocking queued calls and waits for the answer. The
// dialogs implement them in the results window; DefaultSavingAnswers gives
// every question its default answer without asking (test tools, tests).
#pragma once

#include "saving/save_request.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class SavingQuestions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `existing` exists in the output folder. `proposal` holds the rename
    // proposal "Copy<n>_<name>" on entry and the name to use for Rename on
    // return. Set exactly one byte of `choice` (FileExistsChoice order).
    virtual void askFileExists(const QString& existing, QString& proposal, std::array<std::uint8_t, 6>& choice) = 0;
    // A stop was requested while `name` was being written: an AbortSavingChoice.
    virtual int askAbortSaving(const QString& name) = 0;
    // `message` says which file could not be read. Write a ReadErrorChoice
    // into `answer` and 1 into `forAll` when it holds for the rest of the pass.
    virtual void askReadError(const QString& message, int& answer, int& forAll) = 0;
};

// Every question answered with its default: a name that exists is renamed
// to the proposal, a stop ends the pass at once, unreadable data is written
// as zeros and the file reported as incomplete.
class DefaultSavingAnswers : public SavingQuestions {
    Q_OBJECT
public:
    using SavingQuestions::SavingQuestions;
    void askFileExists(const QString& existing, QString& proposal, std::array<std::uint8_t, 6>& choice) override;
    int askAbortSaving(const QString& name) override;
    void askReadError(const QString& message, int& answer, int& forAll) override;
};
