#pragma once

#include <QString>
#include <QStringList>

// What gives Chinese text away inside an English one. First its own marks:
// ideographs, the CJK and full-width punctuation (《》「」、。！？：，（）),
// and the marks English has too but uses differently. Curly quotes are good
// English typography, so only their Chinese-style use counts: an opening
// quote glued to the word before it or a closing one to the word after
// (`the“OK”button`), and the doubled dash or ellipsis (——, ……). A right
// single quote is never judged: it is the English apostrophe. Then what a
// full-width mark leaves when it is swapped for an ASCII one without the room
// it carried: a sentence glued to the next ("re-pair.Note", "account?Register"),
// outside markup and web addresses.
namespace EnglishPunctuation {

// Each distinct problem of `english`, in order of appearance: a Chinese mark
// as U+300A '《' (a doubled one as its two characters), a glued one as
// no space after '.' in "pair.Note".
QStringList problemsIn(const QString &english);

// Whether `text` holds a Chinese mark: a source text the English must replace.
bool hasChineseMarks(const QString &text);

// A language's name written in its own script, as the language picker lists
// it whatever the interface language: the one place Chinese is meant.
bool isLanguageName(const QString &text);

} // namespace EnglishPunctuation
