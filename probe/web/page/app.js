// The probe's page: the groups, the routers of the chosen one and the
// events, kept live from /events. Everything a router sent is set as text
// (textContent), never as markup.
"use strict";

const MAX_EVENTS = 1000;
const groups = new Map();  // key -> the group's latest object
let events = [];           // oldest first
let chosen = null;         // the key of the group whose routers are shown
// Stream lines before these are already in the documents read.
let groupsNext = 0;
let eventsNext = 0;
let loading = false;
let pending = [];
let source = null;
let renderQueued = false;
let defaultRouters = [];   // the default-routers lines, one an interface

function keyOf(o) {
  return [o.interface, o.protocol, o.version, o.family, o.group].join("\u0000");
}

function compareGroups(a, b) {
  const order = { hsrp: 0, vrrp: 1, carp: 2, glbp: 3 };
  const fields = [
    [a.interface, b.interface],
    [order[a.protocol] ?? 9, order[b.protocol] ?? 9],
    [a.version, b.version],
    [a.family, b.family],
    [a.group, b.group],
  ];
  for (const [x, y] of fields) {
    if (x < y) return -1;
    if (x > y) return 1;
  }
  return 0;
}

function familyWord(family) {
  return family === "ipv6" ? "IPv6" : "IPv4";
}

function groupName(o) {
  const where = o.interface === "-" ? "" : o.interface + " ";
  if (o.protocol === "vrrp") {
    return `${where}VRRP v${o.version} ${familyWord(o.family)} VRID ${o.group}`;
  }
  if (o.protocol === "carp") {
    return `${where}CARP ${familyWord(o.family)} virtual host id ${o.group}`;
  }
  if (o.protocol === "glbp") {
    return `${where}GLBP ${familyWord(o.family)} group ${o.group}`;
  }
  return `${where}HSRP v${o.version} ${familyWord(o.family)} group ${o.group}`;
}

// VRRP and CARP: only the master speaks, its backups are silent.
function onlyMasterSpeaks(protocol) {
  return protocol === "vrrp" || protocol === "carp";
}

function leader(protocol) {
  return onlyMasterSpeaks(protocol) ? "master" : "active";
}

function duration(ms) {
  return ms >= 1000 ? (ms / 1000).toFixed(3) + " s" : ms + " ms";
}

function gapWords(ms, protocol) {
  const without = onlyMasterSpeaks(protocol) ? "without a master"
                                             : "without an active router";
  return `${duration(ms)} ${without}`;
}

function ago(time) {
  const s = Math.max(0, Math.round((Date.now() - Date.parse(time)) / 1000));
  if (s < 60) return `${s} s ago`;
  if (s < 3600) return `${Math.floor(s / 60)} min ${s % 60} s ago`;
  return `${Math.floor(s / 3600)} h ${Math.floor(s / 60) % 60} min ago`;
}

function clock(time) {
  const d = new Date(time);
  const pad = (n, w) => String(n).padStart(w, "0");
  return `${pad(d.getHours(), 2)}:${pad(d.getMinutes(), 2)}:` +
         `${pad(d.getSeconds(), 2)}.${pad(d.getMilliseconds(), 3)}`;
}

function eventText(e) {
  const or = (v) => (v === null || v === undefined ? "none" : String(v));
  switch (e.event) {
    case "router-appeared":
      return `${e.source} appeared, ${e.to}`;
    case "state-changed":
      return `${e.source} ${e.from} → ${e.to}`;
    case "router-silent":
      return `${e.source} went silent (was ${e.from})`;
    case "active-changed": {
      let text = `${leader(e.protocol)} ${or(e.from)} → ${or(e.to)}`;
      if (e.how) text += ` (${e.how})`;
      if (typeof e.gap_ms === "number") {
        text += ", " + gapWords(e.gap_ms, e.protocol);
      }
      if (e.new_router) text += ", a new router";
      return text;
    }
    case "problem":
      if (e.group === null && e.source) {
        return `${e.problem} ${e.source} (${or(e.mac)})` +
               (e.detail ? `: ${e.detail}` : "");
      }
      return e.detail ? `${e.problem}: ${e.detail}` : String(e.problem);
    case "problem-cleared":
      return `${e.problem} cleared`;
    case "forwarder-moved": {
      let text = `forwarder ${e.forwarder} ${or(e.from)} → ${or(e.to)}`;
      if (typeof e.gap_ms === "number") text += `, gap ${duration(e.gap_ms)}`;
      return text;
    }
    case "announced":
      return `announced ${e.address} at ${or(e.mac)}, ` +
             `${duration(e.delay_ms)} after the change`;
    case "default-router-appeared":
      return `default router ${e.source} (${or(e.mac)}) appeared`;
    case "default-router-gone":
      return `default router ${e.source} (${or(e.mac)}) gone, ${e.reason}`;
    case "interface-up":
      return `interface ${e.interface} up`;
    case "interface-down":
      return `interface ${e.interface} down`;
    default:
      return String(e.event);
  }
}

// A router's text byte for byte (each byte came as the character of the
// same number), every byte visible: controls as their pictures, DEL as ␡,
// the bytes 0x80 to 0x9f as \x80 ... \x9f.
function visible(text) {
  let out = "";
  for (const ch of String(text)) {
    const c = ch.codePointAt(0);
    if (c < 0x20) out += String.fromCodePoint(0x2400 + c);
    else if (c === 0x7f) out += "\u2421";
    else if (c >= 0x80 && c < 0xa0) out += "\\x" + c.toString(16);
    else out += ch;
  }
  return out;
}

function authText(a) {
  if (!a) return "";
  switch (a.kind) {
    case "text":
      return `text "${visible(a.text)}"`;
    case "md5":
      return `MD5 key ${a.key_id}`;
    case "ah":
      return "IP authentication header";
    default:
      return String(a.kind);
  }
}

function cell(row, text, className) {
  const td = document.createElement("td");
  td.textContent = text;
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

// The chosen group's latest object, if it is still there.
function chosenGroup() {
  return chosen === null ? undefined : groups.get(chosen);
}

function choose(key) {
  chosen = key;
  render();
}

function renderGroups() {
  const body = document.querySelector("#groups tbody");
  // The rows are made anew: the group whose button has the focus gets it
  // back, so that the keyboard's place survives every update.
  const focused = body.contains(document.activeElement)
                      ? document.activeElement.dataset.key
                      : undefined;
  const list = [...groups.values()].sort(compareGroups);
  const rows = [];
  let troubled = 0;
  for (const g of list) {
    const key = keyOf(g);
    const tr = document.createElement("tr");
    const problems = Array.isArray(g.problems) ? g.problems : [];
    if (problems.length) {
      tr.classList.add("problem");
      troubled++;
    }
    if (key === chosen) tr.classList.add("chosen");
    cell(tr, String(g.protocol).toUpperCase());
    cell(tr, g.interface);
    cell(tr, `${g.version} ${familyWord(g.family)}`);
    const pick = document.createElement("button");
    pick.type = "button";
    pick.textContent = String(g.group);
    pick.setAttribute("aria-label", "Routers of " + groupName(g));
    pick.dataset.key = key;
    if (key === chosen) pick.setAttribute("aria-pressed", "true");
    pick.addEventListener("click", (ev) => {
      ev.stopPropagation();
      choose(key);
    });
    cell(tr, "").appendChild(pick);
    const vips = Array.isArray(g.virtual_ips) ? g.virtual_ips : [];
    cell(tr, vips.length ? vips.join(", ") : "none", vips.length ? "" : "none");
    cell(tr, g.active ?? "none", g.active ? "" : "none");
    if (!onlyMasterSpeaks(g.protocol)) {
      cell(tr, g.standby ?? "none", g.standby ? "" : "none");
    } else {
      cell(tr, "backups not heard", "none");
    }
    cell(tr, problems.length ? problems.join(", ") : "none",
         problems.length ? "problems" : "none");
    const f = g.last_failover;
    let failover = "none";
    if (f) {
      failover = `${ago(f.time)}: ${gapWords(f.gap_ms, g.protocol)}`;
      if (typeof f.announced_ms === "number") {
        failover += `, announced ${duration(f.announced_ms)} after`;
      }
    }
    cell(tr, failover, f ? "" : "none");
    tr.addEventListener("click", () => choose(key));
    rows.push(tr);
  }
  body.replaceChildren(...rows);
  if (focused !== undefined) {
    for (const button of body.querySelectorAll("button")) {
      if (button.dataset.key === focused) button.focus({ preventScroll: true });
    }
  }
  document.getElementById("no-groups").hidden = list.length > 0;
  const where = probeName ? `Standora on ${probeName}` : "Standora";
  document.title = troubled === 0
      ? `${where}: no group with a problem`
      : `${where}: ${troubled} ${troubled === 1 ? "group" : "groups"} with a problem`;
}

function renderRouters() {
  const body = document.querySelector("#routers tbody");
  const g = chosenGroup();
  const label = document.getElementById("routers-of");
  if (!g) {
    label.textContent = "Select a group above.";
    body.replaceChildren();
    return;
  }
  label.textContent = "Routers of " + groupName(g) + ":";
  const rows = [];
  for (const r of Array.isArray(g.routers) ? g.routers : []) {
    const tr = document.createElement("tr");
    cell(tr, r.source);
    cell(tr, r.state);
    cell(tr, r.priority === null ? "" : String(r.priority));
    cell(tr, authText(r.auth));
    cell(tr, String(r.hellos));
    cell(tr, String(r.hellos_missed));
    rows.push(tr);
  }
  body.replaceChildren(...rows);
}

function renderForwarders() {
  const body = document.querySelector("#forwarders tbody");
  const g = chosenGroup();
  const list = g && Array.isArray(g.forwarders) ? g.forwarders : [];
  document.getElementById("forwarders-section").hidden = list.length === 0;
  const rows = [];
  for (const f of list) {
    const tr = document.createElement("tr");
    cell(tr, String(f.forwarder));
    cell(tr, f.virtual_mac ?? "");
    cell(tr, f.active ?? "none", f.active ? "" : "none");
    cell(tr, f.weight === undefined ? "" : String(f.weight));
    cell(tr, f.priority === undefined ? "" : String(f.priority));
    const listening = Array.isArray(f.listeners) ? f.listeners : [];
    cell(tr, listening.join(", "));
    cell(tr, String(f.moves));
    rows.push(tr);
  }
  body.replaceChildren(...rows);
}

function renderAddresses() {
  const body = document.querySelector("#addresses tbody");
  const g = chosenGroup();
  const answered = g && g.answered_by ? g.answered_by : {};
  const addresses = Object.keys(answered);
  document.getElementById("addresses-section").hidden = addresses.length === 0;
  const rows = [];
  for (const address of addresses) {
    const tr = document.createElement("tr");
    const macs = Array.isArray(answered[address]) ? answered[address] : [];
    cell(tr, address);
    cell(tr, macs.length ? macs.join(", ") : "none heard",
         macs.length ? "" : "none");
    rows.push(tr);
  }
  body.replaceChildren(...rows);
}

function renderDefaultRouters() {
  const body = document.querySelector("#default-routers tbody");
  const g = chosenGroup();
  const line = g ? defaultRouters.find((d) => d.interface === g.interface)
                 : undefined;
  const list = line && Array.isArray(line.routers) ? line.routers : [];
  document.getElementById("default-routers-section").hidden =
      list.length === 0;
  const rows = [];
  for (const r of list) {
    const tr = document.createElement("tr");
    cell(tr, r.source);
    cell(tr, r.mac ?? "");
    cell(tr, `${r.lifetime_s} s`);
    cell(tr, r.preference);
    cell(tr, Array.isArray(r.prefixes) ? r.prefixes.join(", ") : "");
    cell(tr, r.group ? groupName({ ...r.group, interface: line.interface,
                                   family: "ipv6" })
                     : "none", r.group ? "" : "none");
    rows.push(tr);
  }
  body.replaceChildren(...rows);
}

function renderEvents() {
  const body = document.querySelector("#events tbody");
  const rows = [];
  for (let i = events.length - 1; i >= 0; i--) {
    const e = events[i];
    const tr = document.createElement("tr");
    cell(tr, clock(e.time));
    cell(tr, e.group === null ? e.interface : groupName(e));
    cell(tr, e.event);
    cell(tr, eventText(e));
    rows.push(tr);
  }
  body.replaceChildren(...rows);
}

function render() {
  renderQueued = false;
  renderGroups();
  renderRouters();
  renderForwarders();
  renderAddresses();
  renderDefaultRouters();
  renderEvents();
}

function queueRender() {
  if (renderQueued) return;
  renderQueued = true;
  requestAnimationFrame(render);
}

function apply(id, line) {
  if (line.type === "group" && id >= groupsNext) {
    groups.set(keyOf(line), line);
  } else if (line.type === "event" && id >= eventsNext) {
    events.push(line);
    if (events.length > MAX_EVENTS) events = events.slice(-MAX_EVENTS);
    // A default router came, went or has a problem: the list anew.
    if (String(line.event).startsWith("default-router") ||
        (line.group === null && line.source)) {
      refreshDefaultRouters();
    }
  }
}

// The probe's own addresses, without the user and password the page may
// have been opened with (https://user:password@host/): a browser refuses to
// fetch such a URL, and sends the password it was given for this page
// anyway.
function here(path) {
  return new URL(path, location.origin + location.pathname);
}

async function refreshDefaultRouters() {
  try {
    const r = await fetch(here("api/groups"), { cache: "no-store" });
    if (!r.ok) return;
    const g = await r.json();
    defaultRouters = Array.isArray(g.default_routers) ? g.default_routers : [];
    queueRender();
  } catch (err) {
    // The stream says when the probe cannot be reached.
  }
}

// Which probe this is: its name and host ("lab-1 (probe-host)"), or its
// host alone.
let probeName = "";

function showProbe(probe) {
  if (!probe || typeof probe.host !== "string") return;
  probeName = typeof probe.name === "string" && probe.name !== ""
      ? `${probe.name} (${probe.host})` : probe.host;
  document.getElementById("probe-name").textContent = `on ${probeName}`;
}

function say(text, down) {
  const status = document.getElementById("status");
  status.textContent = text;
  status.className = down ? "down" : "";
}

async function load() {
  loading = true;
  try {
    const [g, e] = await Promise.all(
        ["api/groups", "api/events"].map(async (path) => {
          const r = await fetch(here(path), { cache: "no-store" });
          if (!r.ok) throw new Error(`${path}: ${r.status}`);
          return r.json();
        }));
    showProbe(g.probe);
    groups.clear();
    for (const o of g.groups) groups.set(keyOf(o), o);
    defaultRouters = Array.isArray(g.default_routers) ? g.default_routers : [];
    groupsNext = g.next_stream_id;
    events = e.events.slice(-MAX_EVENTS);
    eventsNext = e.next_stream_id;
    for (const [id, line] of pending) apply(id, line);
    say("Live: following the probe.", false);
  } catch (err) {
    say("The probe cannot be reached; trying again…", true);
  } finally {
    pending = [];
    loading = false;
    queueRender();
  }
}

function connect() {
  source = new EventSource(here("events"));
  source.onopen = () => load();
  source.onmessage = (m) => {
    let line;
    try {
      line = JSON.parse(m.data);
    } catch (err) {
      return;
    }
    const id = Number(m.lastEventId);
    if (loading) {
      pending.push([id, line]);
      return;
    }
    apply(id, line);
    queueRender();
  };
  source.addEventListener("lagged", () => load());
  source.onerror = () => {
    say("The probe cannot be reached; trying again…", true);
    if (source.readyState === EventSource.CLOSED) {
      // Refused outright (no stream, or too many): start again later.
      setTimeout(connect, 3000);
    }
  };
}

document.addEventListener("DOMContentLoaded", () => {
  connect();
  // Ages move on by themselves.
  setInterval(queueRender, 5000);
});
