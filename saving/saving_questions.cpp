#include "saving/saving_questions.h"

void DefaultSavingAnswers::askFileExists(const QString&, QString&, std::array<std::uint8_t, 6>& choice)
{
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
