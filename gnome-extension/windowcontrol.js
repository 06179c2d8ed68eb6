// SPDX-License-Identifier: MIT
// windowcontrol.js: the window list, move-resize and raise that the utility asks GNOME Shell for.
//
// Written against names the entry file provides (Gio, GLib, Meta and the shell's `global`),
// so that one text serves the shell's script loader (43, 44) and its module loader (45 on).

const BUS_NAME = 'io.github.tolvarinsketta.Shell';
const OBJECT_PATH = '/io/github/tolvarinsketta/Shell';
// Three calls and nothing else: no code is ever evaluated and no property is read by name
// from a caller. Window texts leave only as JSON string values.
const INTERFACE_XML = `<node>
  <interface name="io.github.tolvarinsketta.Shell1">
    <method name="List">
      <arg name="snapshot" type="s" direction="out"/>
    </method>
    <method name="MoveResize">
      <arg name="id" type="t" direction="in"/>
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
      <arg name="width" type="i" direction="in"/>
      <arg name="height" type="i" direction="in"/>
      <arg name="bound_ms" type="u" direction="in"/>
      <arg name="result" type="s" direction="out"/>
    </method>
    <method name="Activate">
      <arg name="id" type="t" direction="in"/>
      <arg name="result" type="s" direction="out"/>
    </method>
  </interface>
</node>`;

// A move-resize never holds a caller longer than this, whatever it asks for.
const MAX_BOUND_MS = 10000;

function managedWindows() {
    // Override-redirect windows (menus, tooltips) are no one's top-level windows.
    return global.get_window_actors()
        .map(actor => actor.get_meta_window())
        .filter(w => w && !w.is_override_redirect());
}

function frameOf(w) {
    const r = w.get_frame_rect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
}

// An XWayland window's X11 id, which mutter writes first in its description; 0 for others.
// The utility reads such a window's names from the X server, where they are as set.
function xidOf(w) {
    if (w.get_client_type() !== Meta.WindowClientType.X11) return 0;
    const id = parseInt(w.get_description(), 16);
    return Number.isSafeInteger(id) ? id : 0;
}

// The shell's own process keeps an X11 window of its own (1x1, off screen).
const SHELL_PID = new Gio.Credentials().get_unix_pid();

function isShell(w) {
    const type = w.get_window_type();
    return type === Meta.WindowType.DESKTOP || type === Meta.WindowType.DOCK ||
        w.get_pid() === SHELL_PID;
}

function reply(invocation, value) {
    invocation.return_value(new GLib.Variant('(s)', [JSON.stringify(value)]));
}

var WindowControl = class WindowControl {
    constructor() {
        this._dbus = null;
        this._nameId = 0;
        this._pending = new Set();
    }

    enable() {
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        // The session bus admits only this user's processes, so no caller check is made
        // here; one would cost a bus round trip inside the compositor per call.
        this._nameId = Gio.bus_own_name_on_connection(
            Gio.DBus.session, BUS_NAME, Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        for (const finish of [...this._pending])
            finish(false);
        if (this._nameId) Gio.bus_unown_name(this._nameId);
        this._nameId = 0;
        if (this._dbus) this._dbus.unexport();
        this._dbus = null;
    }

    _find(id) {
        const wanted = Number(id);
        return managedWindows().find(w => w.get_id() === wanted) ?? null;
    }

    // Every window, top of the stacking order first.
    List() {
        const workspace = global.workspace_manager.get_active_workspace();
        const sorted = global.display.sort_windows_by_stacking(managedWindows());
        const out = [];
        for (let i = sorted.length - 1; i >= 0; --i) {
            const w = sorted[i];
            out.push(Object.assign({
                id: String(w.get_id()),
                title: w.get_title() ?? '',
                class: w.get_wm_class() ?? '',
                minimized: w.minimized,
                onWorkspace: w.located_on_workspace(workspace),
                shell: isShell(w),
                xid: xidOf(w),
            }, frameOf(w)));
        }
        return JSON.stringify(out);
    }

    // Answers once the frame is the one asked for, or when boundMs has passed with the
    // frame as it is then; never blocks the compositor while the client draws.
    MoveResizeAsync([id, x, y, width, height, boundMs], invocation) {
        const w = this._find(id);
        if (!w) {
            reply(invocation, {found: false});
            return;
        }
        if (w.get_maximized()) w.unmaximize(Meta.MaximizeFlags.BOTH);
        if (w.is_fullscreen()) w.unmake_fullscreen();
        const matches = () => {
            const f = frameOf(w);
            return f.x === x && f.y === y && f.width === width && f.height === height;
        };
        const signals = [];
        let timeout = 0;
        let gone = false;
        const finish = settled => {
            this._pending.delete(finish);
            for (const s of signals)
                w.disconnect(s);
            if (timeout) GLib.source_remove(timeout);
            timeout = 0;
            if (gone || !this._dbus) {
                reply(invocation, {found: false});
                return;
            }
            reply(invocation, Object.assign({found: true, settled}, frameOf(w)));
        };
        this._pending.add(finish);
        const check = () => {
            if (matches()) finish(true);
        };
        signals.push(w.connect('size-changed', check));
        signals.push(w.connect('position-changed', check));
        signals.push(w.connect('unmanaged', () => {
            gone = true;
            finish(false);
        }));
        timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.min(boundMs, MAX_BOUND_MS), () => {
            timeout = 0;
            finish(false);
            return GLib.SOURCE_REMOVE;
        });
        // Moved first: where the client settles on another size than asked, mutter would
        // otherwise keep the old position for it.
        w.move_frame(true, x, y);
        w.move_resize_frame(true, x, y, width, height);
        if (this._pending.has(finish)) check();
    }

    // Raises and focuses the window, unminimising it; says whether it is on top now.
    ActivateAsync([id], invocation) {
        const w = this._find(id);
        if (!w) {
            reply(invocation, {found: false});
            return;
        }
        // A time taken now: outside an input event the shell's current time is none, and
        // mutter would take an activation that is not newer than the focused window's last
        // input for focus stealing, and only mark the window as wanting attention.
        w.activate(global.display.get_current_time_roundtrip());
        const sorted = global.display.sort_windows_by_stacking(managedWindows());
        reply(invocation, {found: true, top: sorted[sorted.length - 1] === w});
    }
};
