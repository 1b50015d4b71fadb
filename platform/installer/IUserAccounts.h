#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

// The system's user and group accounts, as far as the checks of a private
// folder need them: who a user is, and who belongs to a group.
class IUserAccounts
{
public:
    struct User
    {
        uid_t uid = 0;
        QString name;
        gid_t primaryGroup = 0;
    };
    struct Group
    {
        gid_t gid = 0;
        QString name;
        // The users given the group besides their primary one, by name.
        QStringList members;
    };
    // What the accounts said. A lookup that failed (a directory service that
    // timed out, a list read only part way) is not "no such account" nor a
    // shorter list: `value` then means nothing.
    template<typename T>
    struct Lookup
    {
        T value{};
        // 0 when the accounts answered; else the error number of the failure.
        int error = 0;

        bool ok() const { return error == 0; }
    };

    virtual ~IUserAccounts() = default;

    virtual Lookup<std::optional<User>> user(uid_t uid) const = 0;
    virtual Lookup<std::optional<Group>> group(gid_t gid) const = 0;
    // Every account whose primary group is `gid`, read to the end of the
    // list; several names of one user each count.
    virtual Lookup<QList<User>> usersOfPrimaryGroup(gid_t gid) const = 0;
};
