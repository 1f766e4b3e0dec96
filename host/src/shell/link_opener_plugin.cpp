/*
 * Provides the shell area, whose open command hands web, mail and telephone addresses to the
 * system's default handler. It also installs a page script that sends clicks on links with target
 * _blank through that command. Each target is checked with is_openable_target, and anything else
 * gets the refusal text. A request naming a program is refused outright.
 */
#include "shell/link_target.hpp"
#include "shell/plugins.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace pennaro {
namespace {

// Links meant for a new window (target "_blank") go to the system instead of the page.
constexpr char kLinkScript[] = R"JS((function () {
  'use strict';
  function onClick(event) {
    if (event.defaultPrevented) return;
    var element = event.target instanceof Element ? event.target.closest('a') : null;
    if (!element) return;
    var href = element.href;
    if (!href || element.target !== '_blank') return;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    event.preventDefault();
    window.pennaroShell.call('shell', 'open', { path: href }).catch(function () {});
  }
  function install() { document.body ? document.body.addEventListener('click', onClick) : window.addEventListener('click', onClick); }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
  else install();
})();
)JS";

bool shell_area(ShellRuntime&, std::string_view command, const CommandArgs& args, const Reply& reply) {
  if (command != "open") return false;
  std::string target = args.text("path");
  // An empty with counts as absent and falls through to the default handler.
  if (std::optional<std::string> program = args.optional_text("with"); program && !program->empty()) {
    // This program never names one; opening always goes to the system's default handler.
    reply(CommandReply::failure("opening with a named program is not supported by Pennaro"));
    return true;
  }
  reply(open_with_system(target));
  return true;
}

}  // namespace

CommandReply open_with_system(std::string_view target) {
  // The pattern check runs before any URL parsing, so a refused target never reaches
  // QDesktopServices.
  if (!is_openable_target(target)) return CommandReply::failure(open_refusal_text());
  QUrl url(QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size())));
  if (!QDesktopServices::openUrl(url)) return CommandReply::failure("Failed to open " + std::string(target));
  return CommandReply::null();
}

// The area name must match the script's window.pennaroShell.call('shell', ...).
Plugin link_opener_plugin() { return {"shell", kLinkScript, shell_area}; }

}  // namespace pennaro
