#include "shell/bridge_script.hpp"

namespace pennaro {

// Requests sent before the channel is up wait in order and leave once it is.
// Replies carry JSON text: the value on success, the failure text otherwise;
// a failure rejects with that text itself, as the page prints it after its own prefix.
// A reply that is one string comes as that string, through a signal of its own.
const char kBridgeScript[] = R"JS((function () {
  'use strict';
  if (window.pennaroShell) return;
  var pending = new Map();
  var handlers = new Map();
  var waiting = [];
  var host = null;
  var nextId = 1;

  function send(method, parts, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        reject(String(error && error.message ? error.message : error));
        return;
      }
      if (text === undefined) text = 'null';
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      var request = [method, [id].concat(parts, [text])];
      if (host) host[request[0]].apply(host, request[1]);
      else waiting.push(request);
    });
  }

  function onReply(id, ok, payload) {
    var entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    var value;
    try {
      value = JSON.parse(payload);
    } catch (error) {
      entry.reject('unreadable reply: ' + payload);
      return;
    }
    if (ok) entry.resolve(value);
    else entry.reject(value);
  }

  function onText(id, text) {
    var entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    entry.resolve(text);
  }

  function onEvent(name, payload) {
    var listeners = handlers.get(name);
    if (!listeners) return;
    var value = JSON.parse(payload);
    listeners.forEach(function (handler, id) {
      try {
        handler({ event: name, id: id, payload: value });
      } catch (error) {
        console.error(error);
      }
    });
  }

  function invoke(command, args) { return send('invoke', [String(command)], args); }
  function call(area, command, args) { return send('call', [String(area), String(command)], args); }
  function listen(event, handler) {
    var name = String(event);
    return window.pennaroShell.call('event', 'listen', { event: name }).then(function (id) {
      if (!handlers.has(name)) handlers.set(name, new Map());
      handlers.get(name).set(id, handler);
      return function unlisten() {
        var listeners = handlers.get(name);
        if (!listeners || !listeners.delete(id)) return;
        if (listeners.size === 0) handlers.delete(name);
        window.pennaroShell.call('event', 'unlisten', { event: name, eventId: id }).catch(function () {});
      };
    });
  }

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 0);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var object = channel.objects.pennaroHost;
      object.replied.connect(onReply);
      object.replied_text.connect(onText);
      object.emitted.connect(onEvent);
      host = object;
      waiting.splice(0).forEach(function (request) { host[request[0]].apply(host, request[1]); });
    });
  }

  window.pennaroShell = { invoke: invoke, call: call, listen: listen };
  connect();
})();
)JS";

}  // namespace pennaro
