// The three questions of a saving pass: a name that exists, a stop request
// while a file is being written, and data that could not be read.
//
// The saving thread posts each question to the thread the object lives in
// (the GUI thread) and waits on its own condition for the reply; the GUI
// thread never waits for the saving thread. An answerer may reply at once or
// later (from a dialog's result slot), exactly once per question, on its own
// thread. DefaultSavingAnswers gives every question its default answer
// without asking (test tools, tests).
#pragma once

#include "saving/save_request.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class SavingQuestions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `existing` exists in the output folder; `proposal` is the rename
    // proposal "Copy<n>_<name>". The reply gives the name to use for Rename
    // and the choice, with exactly one byte set (FileExistsChoice order).
    using FileExistsReply = std::function<void(const QString& name, const std::array<std::uint8_t, 6>& choice)>;
    virtual void requestFileExists(const QString& existing, const QString& proposal, FileExistsReply reply) = 0;
    // A stop was requested while `name` was being written: the reply is an
    // AbortSavingChoice.
    virtual void requestAbortSaving(const QString& name, std::function<void(int answer)> reply) = 0;
    // `message` says which file could not be read. The reply is a
    // ReadErrorChoice, and 1 in `forAll` when it holds for the rest of the pass.
    virtual void requestReadError(const QString& message, std::function<void(int answer, int forAll)> reply) = 0;
};

// Every question answered at once with its default: a name that exists is
// renamed to the proposal, a stop ends the pass at once, unreadable data is
// written as zeros and the file reported as incomplete. Subclasses change an
// answer by overriding the ask functions, which fill the answer in place.
class DefaultSavingAnswers : public SavingQuestions {
    Q_OBJECT
public:
    using SavingQuestions::SavingQuestions;
    void requestFileExists(const QString& existing, const QString& proposal, FileExistsReply reply) override;
    void requestAbortSaving(const QString& name, std::function<void(int answer)> reply) override;
    void requestReadError(const QString& message, std::function<void(int answer, int forAll)> reply) override;

    virtual void askFileExists(const QString& existing, QString& proposal, std::array<std::uint8_t, 6>& choice);
    virtual int askAbortSaving(const QString& name);
    virtual void askReadError(const QString& message, int& answer, int& forAll);
};
