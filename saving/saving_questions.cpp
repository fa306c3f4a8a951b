/*
 * Each request function runs its matching ask function and calls the reply before returning, on
 * the caller's thread.
 */
#include "saving/saving_questions.h"

void DefaultSavingAnswers::askFileExists(const QString&, QString&, std::array<std::uint8_t, 6>& choice)
{
    // Clears whatever the caller passed in, so exactly one byte ends up set.
    choice.fill(0);
    choice[FileExistsChoice::Rename] = 1;
}

int DefaultSavingAnswers::askAbortSaving(const QString&)
{
    return kAbortImmediately;
}

void DefaultSavingAnswers::askReadError(const QString&, int& answer, int& forAll)
{
    answer = kReadErrorContinue;
    forAll = 0;
}

void DefaultSavingAnswers::requestFileExists(const QString& existing, const QString& proposal, FileExistsReply reply)
{
    // A writable copy, since the ask function may replace the name in place.
    QString name = proposal;
    std::array<std::uint8_t, 6> choice{};
    askFileExists(existing, name, choice);
    reply(name, choice);
}

void DefaultSavingAnswers::requestAbortSaving(const QString& name, std::function<void(int answer)> reply)
{
    reply(askAbortSaving(name));
}

void DefaultSavingAnswers::requestReadError(const QString& message, std::function<void(int answer, int forAll)> reply)
{
    // Preset, so an override that sets neither value still replies.
    int answer = kReadErrorContinue;
    int forAll = 0;
    askReadError(message, answer, forAll);
    reply(answer, forAll);
}
