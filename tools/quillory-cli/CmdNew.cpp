// new: a journal file made from the template, owned by NAME.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/dUser.h"
#include "schema/JournalSchema.h"
#include "tools/quillory-cli/CliOptions.h"
#include "tools/quillory-cli/JournalSession.h"
#include "udb/table/udbTableDef.h"

namespace qcli {

const char* const NewSynopsis = "new JOURNAL --name NAME [--email E]";

const char* const NewDescription =
    "A new journal file made from the program's template (database/master.qyd),\n"
    "owned by NAME (its first word is the first name, the rest the last name).\n"
    "The password is the one given by --password-file or $QUILLORY_PASSWORD;\n"
    "without either the journal has none. An existing file is never overwritten.";

namespace {

// Builds the users table definition afresh on each call and returns the named field's size less
// one byte; a field the definition lacks gives 0, so CheckUserField then refuses any value that is
// not empty.
int UserFieldBytes(const char* field) {
  udb::TTableDef def;
  schema::BuildJournalTableDef("users", def);
  const udb::TInternalFieldItem* item = def.InternalFields.FindField(field);
  return item ? item->FieldSize - 1 : 0;
}

// Compares byte counts, not characters: the Qt strings arrive through toStdString as UTF-8, so
// "Café" counts 5 bytes, and a limit of 4 refuses it; an empty value always passes.
void CheckUserField(const std::string& option, const std::string& value, const char* field) {
  const int bytes = UserFieldBytes(field);
  if (static_cast<int>(value.size()) > bytes)
    throw EUsageError(option + " is too long: at most " + std::to_string(bytes) + " bytes");
}

}  // namespace

int RunNew(const TCliContext& context, const std::vector<std::string>& args) {
  const TCommandArgs a(args, {"--name", "--email"});
  a.ExpectPositionals(1, "JOURNAL");
  const std::string path = a.Positionals()[0];
  // simplified() trims the ends and turns every run of whitespace into one space, so the split at
  // the first space works: "  Ada   Mary  Lovelace " gives first "Ada" and last "Mary Lovelace".
  const QString name = QString::fromStdString(a.Value("--name")).simplified();
  if (name.isEmpty()) throw EUsageError("missing --name");
  const int space = name.indexOf(QLatin1Char(' '));
  const QString first = space < 0 ? name : name.left(space);
  const QString last = space < 0 ? QString() : name.mid(space + 1);
  // All three limits are checked before the template is touched, so a value too long for its
  // column leaves no file behind.
  CheckUserField("--name", first.toStdString(), "FirstName");
  CheckUserField("--name", last.toStdString(), "LastName");
  const std::string email = a.Value("--email");
  CheckUserField("--email", email, "Email");

  EnsureApplication();
  const QString target = QString::fromStdString(path);
  // Checked before anything is written, because the QSaveFile below would otherwise replace an
  // existing journal on commit.
  if (QFileInfo::exists(target)) throw EJournalError(path + ": the file exists; it is not overwritten");
  const std::optional<std::string> password = SuppliedPassword(context, false);

  // The template, copied as the new-journal wizard copies it.
  QFile source(QCoreApplication::applicationDirPath() + QStringLiteral("/database/master.qyd"));
  if (!source.open(QIODevice::ReadOnly)) throw EJournalError("the journal template " + source.fileName().toStdString() + " cannot be read");
  {
    // QSaveFile writes to a temporary file and puts it at the target only on commit(), so a failed
    // or short write leaves nothing at the path; the block closes it before the permissions are
    // set.
    QSaveFile copy(target);
    const QByteArray bytes = source.readAll();
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
      throw EJournalError(path + ": cannot be written");
  }
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);

  // From here any exception removes the freshly copied file and is rethrown, so a failed command
  // leaves no half-made journal.
  try {
    // The copy is opened without the password check: the owner's row is written before any
    // password is set.
    TJournalSession session(context, path, false);
    udb::TUdbTable& users = session.User().tblUsers;
    // Either appends the owner's row or puts the template's existing current row into edit state,
    // so Post below stores one owner either way.
    if (users.IsEmpty())
      users.Append();
    else
      users.Edit();
    session.User().StorePassword(QString::fromStdString(password.value_or(std::string())));
    SetFieldText(*users.FieldByName("FirstName"), first);
    // An empty last name or e-mail leaves that field as the appended or template row already has
    // it.
    if (!last.isEmpty()) SetFieldText(*users.FieldByName("LastName"), last);
    if (!email.empty()) SetFieldText(*users.FieldByName("Email"), QString::fromStdString(email));
    users.Post();
  } catch (...) {
    QFile::remove(target);
    throw;
  }
  context.Out << path << "\n";
  return ExitOk;
}

}  // namespace qcli
