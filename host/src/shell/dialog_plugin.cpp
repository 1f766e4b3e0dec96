/*
 * Adds the dialog area as a plugin: file open and save dialogs and message boxes, plus a page
 * script that replaces window.alert and window.confirm with calls to that area. Each dialog is
 * created on the main window, deletes itself when closed, and is opened with open(). The handler
 * therefore returns at once, and the reply is sent from the dialog's finished signal. Optional
 * arguments that are absent or null count as not given: they are checked in the raw arguments
 * before CommandArgs reads a typed value.
 */
#include "app_config/built_in_config.hpp"
#include "shell/builtin_areas.hpp"
#include "shell/main_window.hpp"
#include "shell/plugins.hpp"
#include "shell/qt_text.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <boost/json/value.hpp>

namespace pennaro {
namespace {

// alert shows its box and returns at once (a second argument 'warning' or 'error' marks a
// failure's box); confirm answers with a promise of the user's choice. Every question of the
// page asks before throwing work away, so its box carries the warning icon.
constexpr char kDialogScript[] = R"JS((function () {
  'use strict';
  function text(value) { return value === undefined ? '' : String(value); }
  window.alert = function (message, kind) {
    var args = { message: text(message) };
    if (kind === 'warning' || kind === 'error') args.kind = kind;
    window.pennaroShell.call('dialog', 'message', args).catch(function () {});
  };
  window.confirm = function (message) {
    return window.pennaroShell.call('dialog', 'message', { message: text(message), kind: 'warning', buttons: 'YesNo' });
  };
})();
)JS";

// Looks in the raw arguments first, so an absent or null key gives nothing and is never handed to
// CommandArgs.
std::optional<std::string> optional_text(const ShellRuntime& runtime, const CommandArgs& args, std::string_view key) {
  return optional_argument(runtime.arguments, key) ? args.optional_text(key) : std::nullopt;
}

bool optional_bool(const ShellRuntime& runtime, const CommandArgs& args, std::string_view key) {
  return optional_argument(runtime.arguments, key) ? args.boolean(key) : false;
}

// Filters arrive as [{ name, extensions: [...] }]; Qt wants "Name (*.a *.b)".
struct Filters {
  QStringList name_filters;
  // The first extension other than *, later used as the save dialog's default suffix; it stays
  // empty when every extension is *.
  QString first_extension;
};

Filters read_filters(const ShellRuntime& runtime, const CommandArgs& args) {
  Filters filters;
  const boost::json::value* value = optional_argument(runtime.arguments, "filters");
  if (value == nullptr) return filters;
  const boost::json::array* list = value->if_array();
  if (list == nullptr) args.refuse("filters", invalid_type_reason(*value, "a sequence"));
  for (const boost::json::value& entry : *list) {
    const boost::json::object* filter = entry.if_object();
    const boost::json::value* name = filter ? filter->if_contains("name") : nullptr;
    const boost::json::value* extensions = filter ? filter->if_contains("extensions") : nullptr;
    if (name == nullptr || !name->is_string() || extensions == nullptr || !extensions->is_array()) {
      args.refuse("filters", invalid_type_reason(entry, "a filter with a name and a sequence of extensions"));
    }
    QStringList patterns;
    for (const boost::json::value& extension : extensions->as_array()) {
      if (!extension.is_string()) args.refuse("filters", invalid_type_reason(extension, "a string"));
      QString text = to_qstring(extension.as_string());
      if (filters.first_extension.isEmpty() && text != "*") filters.first_extension = text;
      patterns << (text == "*" ? QStringLiteral("*") : "*." + text);
    }
    filters.name_filters << to_qstring(name->as_string()) + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

// No selection gives null; a single-choice dialog answers its first path as a string, and a
// multiple one answers every path as a list.
CommandReply path_reply(const QStringList& files, bool multiple) {
  if (files.isEmpty()) return CommandReply::null();
  if (!multiple) return CommandReply::text(to_utf8(files.front()));
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(to_utf8(file));
  return CommandReply::texts(paths);
}

// Serves both open and save; multiple and directory count only when opening.
void file_dialog(ShellRuntime& runtime, const CommandArgs& args, const Reply& reply, bool save) {
  bool multiple = !save && optional_bool(runtime, args, "multiple");
  bool directory = !save && optional_bool(runtime, args, "directory");
  std::optional<std::string> title = optional_text(runtime, args, "title");
  std::optional<std::string> default_path = optional_text(runtime, args, "defaultPath");
  Filters filters = read_filters(runtime, args);

  auto* dialog = new QFileDialog(&runtime.window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (title) dialog->setWindowTitle(to_qstring(*title));
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Directory takes precedence over multiple, so asking for both picks one directory, answered as
  // a one-item list.
  dialog->setFileMode(save        ? QFileDialog::AnyFile
                      : directory ? QFileDialog::Directory
                      : multiple  ? QFileDialog::ExistingFiles
                                  : QFileDialog::ExistingFile);
  if (!filters.name_filters.isEmpty()) dialog->setNameFilters(filters.name_filters);
  // As on the systems whose save dialog appends the chosen type's extension.
  if (save && !filters.first_extension.isEmpty()) dialog->setDefaultSuffix(filters.first_extension);
  // An existing directory becomes the starting directory. Any other path sets the directory from
  // its path part and preselects its file name, so /tmp/notes.txt starts in /tmp with notes.txt
  // filled in.
  if (default_path && !default_path->empty()) {
    QFileInfo info(to_qstring(*default_path));
    if (info.isDir()) {
      dialog->setDirectory(info.absoluteFilePath());
    } else {
      if (!info.path().isEmpty()) dialog->setDirectory(info.absolutePath());
      dialog->selectFile(info.fileName());
    }
  }
  // finished fires on accept and reject alike; anything but Accepted answers null.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply, multiple](int result) {
    reply(result == QDialog::Accepted ? path_reply(dialog->selectedFiles(), multiple) : CommandReply::null());
  });
  dialog->open();
}

// The title defaults to the product name, and kind chooses the icon: info unless warning or error.
// Buttons YesNo and OkCancel add two buttons, and any other value adds a lone OK.
void message_box(ShellRuntime& runtime, const CommandArgs& args, const Reply& reply) {
  std::string message = args.text("message");
  std::optional<std::string> title = optional_text(runtime, args, "title");
  std::string kind = optional_text(runtime, args, "kind").value_or("info");
  std::string buttons = optional_text(runtime, args, "buttons").value_or("Ok");

  QMessageBox::Icon icon = kind == "warning" ? QMessageBox::Warning
                           : kind == "error" ? QMessageBox::Critical
                                             : QMessageBox::Information;
  auto* box = new QMessageBox(icon, to_qstring(title.value_or(runtime.config.product_name)), to_qstring(message),
                              QMessageBox::NoButton, &runtime.window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QAbstractButton* yes = nullptr;
  QAbstractButton* default_button = nullptr;
  if (buttons == "YesNo") {
    // The page asks yes/no only before discarding work: a reflexive Enter keeps it. The letters
    // O and N press the buttons directly.
    yes = box->addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
    default_button = box->addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
    box->setEscapeButton(default_button);
  } else if (buttons == "OkCancel") {
    yes = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole));
  } else {
    yes = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  }
  // The default is Non for YesNo and the OK button otherwise; addButton with a text and a role
  // makes a push button, which qobject_cast returns.
  box->setDefaultButton(qobject_cast<QPushButton*>(default_button ? default_button : yes));
  // The answer is true exactly when clickedButton is the Oui or OK button, so Non and Annuler
  // answer false.
  QObject::connect(box, &QMessageBox::finished, box, [box, yes, reply](int) {
    reply(CommandReply::json(box->clickedButton() == yes ? "true" : "false"));
  });
  box->open();
}

bool dialog_area(ShellRuntime& runtime, std::string_view command, const CommandArgs& args, const Reply& reply) {
  if (command == "open") return file_dialog(runtime, args, reply, false), true;
  if (command == "save") return file_dialog(runtime, args, reply, true), true;
  if (command == "message") return message_box(runtime, args, reply), true;
  return false;
}

}  // namespace

// Bundles the area name, the page script redefining alert and confirm, and the area's handler.
Plugin dialog_plugin() { return {"dialog", kDialogScript, dialog_area}; }

}  // namespace pennaro
