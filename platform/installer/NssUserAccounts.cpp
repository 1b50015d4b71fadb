#include "platform/installer/NssUserAccounts.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The passwd database is walked through one cursor for the whole process.
QMutex g_enumeration;

// Past this an entry is not one the name service means to give.
constexpr qsizetype kMaxBuffer = 1 << 24;

IUserAccounts::User userOf(const passwd &entry)
{
    return {entry.pw_uid, QFile::decodeName(entry.pw_name), entry.pw_gid};
}

int logged(int error, const char *call, unsigned id)
{
    if (error != 0)
        qWarning().noquote() << QStringLiteral("[Update][Accounts] %1 failed for %2: %3")
                                    .arg(QLatin1String(call))
                                    .arg(id)
                                    .arg(QString::fromLocal8Bit(std::strerror(error)));
    return error;
}

// Calls `lookup(buffer, size)` with a buffer that grows while it is too
// small; the lookup returns the error number of a getpw*_r/getgr*_r call.
// Returns that error number, ERANGE when even the largest buffer is too small.
template<typename Lookup>
int withGrowingBuffer(long hint, Lookup lookup)
{
    QByteArray buffer(hint > 0 ? qMin<qsizetype>(hint, kMaxBuffer) : 1024, Qt::Uninitialized);
    for (;;) {
        const int error = lookup(buffer.data(), size_t(buffer.size()));
        if (error != ERANGE || buffer.size() >= kMaxBuffer)
            return error;
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

NssUserAccounts::Calls NssUserAccounts::systemCalls()
{
    return {::getpwuid_r, ::getgrgid_r, ::setpwent, ::getpwent_r, ::endpwent};
}

NssUserAccounts::NssUserAccounts() : NssUserAccounts(systemCalls())
{
}

NssUserAccounts::NssUserAccounts(const Calls &calls) : m_calls(calls)
{
}

IUserAccounts::Lookup<std::optional<IUserAccounts::User>> NssUserAccounts::user(uid_t uid) const
{
    Lookup<std::optional<User>> found;
    found.error = withGrowingBuffer(::sysconf(_SC_GETPW_R_SIZE_MAX), [&](char *buffer, size_t size) {
        passwd entry = {};
        passwd *result = nullptr;
        // Not found is 0 with no result; anything else is an error, ENOENT included.
        const int error = m_calls.getpwuid_r(uid, &entry, buffer, size, &result);
        if (error == 0 && result)
            found.value = userOf(entry);
        return error;
    });
    logged(found.error, "getpwuid_r", uid);
    if (!found.ok())
        found.value.reset();
    return found;
}

IUserAccounts::Lookup<std::optional<IUserAccounts::Group>> NssUserAccounts::group(gid_t gid) const
{
    Lookup<std::optional<Group>> found;
    found.error = withGrowingBuffer(::sysconf(_SC_GETGR_R_SIZE_MAX), [&](char *buffer, size_t size) {
        struct group entry = {};
        struct group *result = nullptr;
        const int error = m_calls.getgrgid_r(gid, &entry, buffer, size, &result);
        if (error == 0 && result) {
            Group g{entry.gr_gid, QFile::decodeName(entry.gr_name), {}};
            for (char **member = entry.gr_mem; member && *member; ++member)
                g.members.append(QFile::decodeName(*member));
            found.value = g;
        }
        return error;
    });
    logged(found.error, "getgrgid_r", gid);
    if (!found.ok())
        found.value.reset();
    return found;
}

IUserAccounts::Lookup<QList<IUserAccounts::User>> NssUserAccounts::usersOfPrimaryGroup(gid_t gid) const
{
    Lookup<QList<User>> found;
    const QMutexLocker lock(&g_enumeration);
    m_calls.setpwent();
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        passwd entry = {};
        passwd *result = nullptr;
        const int error = m_calls.getpwent_r(&entry, buffer.data(), size_t(buffer.size()), &result);
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            // The same entry comes again with the larger buffer.
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // The list's end: ENOENT, or no entry and no error.
        if (error == ENOENT || (error == 0 && !result))
            break;
        if (error != 0) {
            // What was read so far says nothing about the rest.
            found.error = logged(error, "getpwent_r", gid);
            found.value.clear();
            break;
        }
        if (entry.pw_gid == gid)
            found.value.append(userOf(entry));
    }
    m_calls.endpwent();
    return found;
}
