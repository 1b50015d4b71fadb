/*
 * Follows a base folder and its levels from the root one name at a time, checking every folder it
 * reaches, and builds or reads back the "<folder>: <reason>" problem texts. walk keeps a queue of
 * names still to follow and the list of real folders reached; a symbolic link's target is split
 * and put in front of the queue, so its parts are checked like any other names. problemOf judges
 * each folder's owner and mode by its role, and asks proveUsersPrivateGroup, which reads the
 * IUserAccounts, only for a folder its group may write to. prepare and verify are the same walk,
 * with and without creating what is missing.
 */
#include "platform/installer/PrivateFolderChain.h"

#include "platform/installer/IUserAccounts.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <deque>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int maxLinks = 40;

// Reads errno when called, so it must run before any other call that could change errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Absolute path of `name` under the folders reached; the empty case avoids a double slash: {} and
// "home" give "/home", {"home","u"} and "c" give "/home/u/c".
QString joined(const QStringList &reached, const QString &name)
{
    return QLatin1Char('/') + (reached.isEmpty() ? name : reached.join(QLatin1Char('/')) + QLatin1Char('/') + name);
}

int statusOf(const QString &path, struct stat *st)
{
    // lstat, so a link is seen as a link and never followed here; 0 on success, -1 with errno set
    // otherwise.
    return ::lstat(QFile::encodeName(path).constData(), st);
}

// The text of the link at `path`; empty with errno set when it cannot be read.
QString linkTarget(const QString &path, const struct stat &st)
{
    const QByteArray native = QFile::encodeName(path);
    // At least 256 bytes, or the size lstat gave plus one; readlink writes no terminator and stops
    // at the buffer's size.
    QByteArray target(qMax<qint64>(st.st_size, 255) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        // A result that fills the whole buffer may be cut short, so only a shorter one is taken;
        // e.g. a 10-byte target in 256 bytes is kept as 10 bytes.
        if (n < target.size()) {
            target.truncate(n);
            break;
        }
        // Grown since its lstat.
        target.resize(target.size() * 2);
    }
    // An empty target gets an errno of its own, so the caller's systemError has a text to give.
    if (target.isEmpty())
        errno = ENOENT;
    return QFile::decodeName(target);
}

} // namespace

// A relative base is made absolute against the current folder at construction, and cleaned, so it
// holds no "." or ".." parts.
PrivateFolderChain::PrivateFolderChain(const QString &base, const QStringList &levels, const IUserAccounts &accounts)
    : m_base(QDir::cleanPath(QDir(base).absolutePath())), m_levels(levels), m_accounts(&accounts)
{
}

QString PrivateFolderChain::pathOf(const QString &base, const QStringList &levels)
{
    QString folder = QDir::cleanPath(QDir(base).absolutePath());
    for (const QString &level : levels)
        folder = QDir(folder).filePath(level);
    return folder;
}

QString PrivateFolderChain::path() const
{
    return pathOf(m_base, m_levels);
}

// Fails to prove as soon as any check fails, in this order: the effective user's primary group is
// `gid`, the group bears the user's name, each listed member is the user (an empty list passes),
// and each account with this primary group is this uid. A missing user or group is NotPrivate;
// only a failed lookup is Unknown.
PrivateFolderChain::GroupProof PrivateFolderChain::proveUsersPrivateGroup(gid_t gid) const
{
    // Each step can only fail to prove; an answer that never came is not a "no".
    const IUserAccounts::Lookup<std::optional<IUserAccounts::User>> me = m_accounts->user(::geteuid());
    if (!me.ok())
        return GroupProof::Unknown;
    if (!me.value || me.value->primaryGroup != gid)
        return GroupProof::NotPrivate;
    const IUserAccounts::Lookup<std::optional<IUserAccounts::Group>> group = m_accounts->group(gid);
    if (!group.ok())
        return GroupProof::Unknown;
    if (!group.value || group.value->name != me.value->name)
        return GroupProof::NotPrivate;
    for (const QString &member : std::as_const(group.value->members)) {
        if (member != me.value->name)
            return GroupProof::NotPrivate;
    }
    // Users whose primary group this is need not appear in its member list, so they are looked up
    // apart.
    const IUserAccounts::Lookup<QList<IUserAccounts::User>> sharing = m_accounts->usersOfPrimaryGroup(gid);
    if (!sharing.ok())
        return GroupProof::Unknown;
    for (const IUserAccounts::User &user : std::as_const(sharing.value)) {
        if (user.uid != me.value->uid)
            return GroupProof::NotPrivate;
    }
    return GroupProof::Private;
}

QString PrivateFolderChain::reasonText(Reason reason)
{
    switch (reason) {
    case Reason::NotAFolder: return QStringLiteral("not a folder");
    case Reason::OwnedByAnotherUser: return QStringLiteral("owned by another user");
    case Reason::LinkOwnedByAnotherUser: return QStringLiteral("a link owned by another user");
    case Reason::WritableByOthers: return QStringLiteral("writable by others");
    case Reason::WritableByGroup: return QStringLiteral("writable by its group");
    case Reason::AccountsUnreadable:
        // Two lines, the first the same words as WritableByGroup.
        return QStringLiteral("writable by its group\nthe account list could not be read");
    case Reason::TooManyLinks: return QStringLiteral("too many links");
    case Reason::Other: break;
    }
    return {};
}

PrivateFolderChain::Problem PrivateFolderChain::readProblem(const QString &text)
{
    // "a link owned by another user" ends like "owned by another user": it goes first.
    for (const Reason reason : {Reason::LinkOwnedByAnotherUser, Reason::OwnedByAnotherUser, Reason::NotAFolder,
                                Reason::WritableByOthers, Reason::WritableByGroup, Reason::AccountsUnreadable,
                                Reason::TooManyLinks}) {
        const QString tail = QStringLiteral(": ") + reasonText(reason);
        // The text must be longer than the tail, so a matched folder is never empty. E.g.
        // "/home/u/c: owned by another user" gives folder "/home/u/c" and OwnedByAnotherUser.
        if (text.size() > tail.size() && text.endsWith(tail))
            return {text.chopped(tail.size()), reason};
    }
    // A system's error: its text holds no ": ", unless after "cannot create it".
    qsizetype cut = text.lastIndexOf(QLatin1String(": cannot create it: "));
    // The last ": " is taken so a folder name holding ": " stays whole; "/a: b: cannot create it:
    // File exists" gives folder "/a: b".
    if (cut < 0)
        cut = text.lastIndexOf(QLatin1String(": "));
    // No ": " at all, or one at the very start, leaves the folder empty.
    return {cut > 0 ? text.left(cut) : QString(), Reason::Other};
}

QString PrivateFolderChain::problemOf(const struct stat &st, Role role) const
{
    if (!S_ISDIR(st.st_mode))
        return reasonText(Reason::NotAFolder);
    // A sticky folder passes before the write checks, so in the Private role a root-owned sticky
    // one passes even if others may write to it.
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    if (role == Role::Private) {
        // Such as /tmp: nobody may rename or remove what is not theirs in it.
        if (st.st_uid == 0 && sticky)
            return {};
        if (st.st_uid != ::geteuid())
            return reasonText(Reason::OwnedByAnotherUser);
    } else {
        // On the way, root or this user may own it, and any sticky folder passes whatever its
        // owner may write.
        if (st.st_uid != ::geteuid() && st.st_uid != 0)
            return reasonText(Reason::OwnedByAnotherUser);
        if (sticky)
            return {};
    }
    if (st.st_mode & S_IWOTH)
        return reasonText(Reason::WritableByOthers);
    // Only a folder its group may write to needs the accounts.
    if (!(st.st_mode & S_IWGRP))
        return {};
    // Unknown, a lookup that failed, refuses the folder under its own reason.
    switch (proveUsersPrivateGroup(st.st_gid)) {
    case GroupProof::Private: return {};
    case GroupProof::NotPrivate: return reasonText(Reason::WritableByGroup);
    case GroupProof::Unknown: break;
    }
    return reasonText(Reason::AccountsUnreadable);
}

bool PrivateFolderChain::walk(bool create, QString *problem) const
{
    // Writes "<folder>: <why>" only when the caller gave somewhere to put it, and always returns
    // false.
    const auto fail = [problem](const QString &folder, const QString &why) {
        if (problem)
            *problem = QStringLiteral("%1: %2").arg(folder, why);
        return false;
    };
    struct Step
    {
        QString name;
        Role role;
    };
    // The names still to follow, a link's target put in front of the rest.
    std::deque<Step> pending;
    const QStringList baseParts = m_base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < baseParts.size(); ++i)
        pending.push_back({baseParts.at(i), i + 1 == baseParts.size() ? Role::Private : Role::OnTheWay});
    for (const QString &level : m_levels)
        pending.push_back({level, Role::Private});
    // The real folders passed so far, below the root.
    QStringList reached;

    struct stat st = {};
    if (statusOf(QStringLiteral("/"), &st) != 0)
        return fail(QStringLiteral("/"), systemError());
    // The root is checked first; when the base is "/" itself it is the private folder.
    if (const QString why = problemOf(st, baseParts.isEmpty() ? Role::Private : Role::OnTheWay); !why.isEmpty())
        return fail(QStringLiteral("/"), why);

    // One count for the whole walk, not per link.
    int links = 0;
    while (!pending.empty()) {
        const Step step = pending.front();
        pending.pop_front();
        if (step.name == QLatin1String(".") || step.name == QLatin1String("..")) {
            if (step.name == QLatin1String("..") && !reached.isEmpty())
                reached.removeLast();
            // A ".." or "." on the way leads to a folder that was already checked when it was
            // reached.
            if (step.role == Role::OnTheWay)
                continue;
            // A link to "." or "..": the folder it leads to stands in the level's place.
            const QString here = QLatin1Char('/') + reached.join(QLatin1Char('/'));
            if (statusOf(here, &st) != 0)
                return fail(here, systemError());
            if (const QString why = problemOf(st, step.role); !why.isEmpty())
                return fail(here, why);
            continue;
        }
        const QString folder = joined(reached, step.name);
        // Only a missing folder while creating goes on; any other failure, or any missing folder
        // in verify, fails here.
        if (statusOf(folder, &st) != 0) {
            if (errno != ENOENT || !create)
                return fail(folder, systemError());
            const QByteArray native = QFile::encodeName(folder);
            // Ours from the start; the chmod also undoes a umask that took the owner's own bits.
            if (::mkdir(native.constData(), S_IRWXU) == 0) {
                if (::chmod(native.constData(), S_IRWXU) != 0)
                    return fail(folder, systemError());
            } else if (errno != EEXIST) {
                return fail(folder, QStringLiteral("cannot create it: %1").arg(systemError()));
            }
            // Taken again so what now stands there, even a link put there in the meantime, is what
            // gets checked.
            if (statusOf(folder, &st) != 0)
                return fail(folder, systemError());
        }
        if (S_ISLNK(st.st_mode)) {
            // Its folder was checked, so only this user or root could have put it there.
            if (st.st_uid != ::geteuid() && st.st_uid != 0)
                return fail(folder, reasonText(Reason::LinkOwnedByAnotherUser));
            // E.g. the 41st link met anywhere in the walk fails.
            if (++links > maxLinks)
                return fail(folder, reasonText(Reason::TooManyLinks));
            const QString target = linkTarget(folder, st);
            if (target.isEmpty())
                return fail(folder, systemError());
            const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (target.startsWith(QLatin1Char('/')))
                reached.clear();
            if (parts.isEmpty()) {
                // A target of only slashes leads to the root, checked in the link's role.
                pending.push_front({QStringLiteral("."), step.role});
                continue;
            }
            // Pushed back to front so the first part comes next; only the last takes the link's
            // role. E.g. a Private link to "../d/e" queues ".." and "d" on the way, then "e"
            // Private.
            for (qsizetype i = parts.size() - 1; i >= 0; --i)
                pending.push_front({parts.at(i), i + 1 == parts.size() ? step.role : Role::OnTheWay});
            continue;
        }
        if (const QString why = problemOf(st, step.role); !why.isEmpty())
            return fail(folder, why);
        // Added only once checked, so `reached` holds only real folders that passed.
        reached.append(step.name);
    }
    return true;
}

bool PrivateFolderChain::prepare(QString *problem)
{
    // Creates what is missing while walking, then checks it as in verify.
    return walk(true, problem);
}

bool PrivateFolderChain::verify(QString *problem) const
{
    return walk(false, problem);
}
