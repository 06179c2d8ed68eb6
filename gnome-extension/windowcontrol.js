// SPDX-License-Identifier: MIT
// windowcontrol.js: the window list, move-resize and raise that the utility asks GNOME Shell for.
//
// Written against names the entry file provides (Gio, GLib, Meta and the shell's `global`),
// so that one text serves the shell's script loader (43, 44) and its module loader (45 on).

// The object sits on the shell's own connection and owns no bus name of its own: callers
// address the unique name that owns org.gnome.Shell, which no other program can take.
const OBJECT_PATH = '/io/github/tolvarinsketta/Shell';
// The name every program of the utility asks the bus for (a place in its queue will do)
// before it calls. A sandbox's D-Bus proxy lets its app ask for no name it was not granted,
// so this check and the process check below each keep a sandboxed caller out.
const CLIENT_NAME = 'io.github.tolvarinsketta.Client';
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

// What the X11 protocol carries (INT16 positions; CARD16 sizes, kept to the signed range X
// clients use): a frame beyond these is no frame a window could have.
const POSITION_MIN = -32768;
const POSITION_MAX = 32767;
const SIZE_MIN = 1;
const SIZE_MAX = 32767;

// Every call is answered with a value or with one of these errors; none of them means the
// shell is gone.
const INVALID_ARGS = 'org.freedesktop.DBus.Error.InvalidArgs';
const ACCESS_DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
const FAILED = 'org.freedesktop.DBus.Error.Failed';
// What a call that arrives as the extension is turned off is answered with, as the bus
// answers the next one.
const UNKNOWN_OBJECT = 'org.freedesktop.DBus.Error.UnknownObject';
const NAME_HAS_NO_OWNER = 'org.freedesktop.DBus.Error.NameHasNoOwner';

const DBUS_NAME = 'org.freedesktop.DBus';
const DBUS_PATH = '/org/freedesktop/DBus';

// A call refused on purpose, with the D-Bus error it is answered with.
class Refusal extends Error {
    constructor(errorName, message) {
        super(message);
        this.errorName = errorName;
    }
}

// One caller's call, answered exactly once. GJS before 1.88 leaves a call unanswered when an
// asynchronous handler throws, and none answers for a signal handler or a timeout, so every
// path of a handler ends here, an exception's included.
class Answer {
    constructor(invocation) {
        this._invocation = invocation;
        this._method = invocation.get_method_name();
    }

    get open() {
        return this._invocation !== null;
    }

    value(value) {
        if (!this._invocation) return;
        const variant = new GLib.Variant('(s)', [JSON.stringify(value)]);
        const invocation = this._invocation;
        this._invocation = null;
        invocation.return_value(variant);
    }

    error(e) {
        const invocation = this._invocation;
        this._invocation = null;
        if (e instanceof Refusal) {
            invocation?.return_dbus_error(e.errorName, e.message);
            return;
        }
        logError(e, `${this._method} failed`);
        invocation?.return_dbus_error(FAILED, `${this._method} failed in the shell: ${e}`);
    }

    // Runs fn; whatever it throws answers the call as an error.
    guard(fn) {
        try {
            fn();
        } catch (e) {
            this.error(e);
        }
    }
}

// One question to the bus daemon, answered as unpacked values.
function askBus(method, args, replyType) {
    return new Promise((resolve, reject) => {
        Gio.DBus.session.call(DBUS_NAME, DBUS_PATH, DBUS_NAME, method, args,
            new GLib.VariantType(replyType), Gio.DBusCallFlags.NONE, 5000, null,
            (connection, result) => {
                try {
                    resolve(connection.call_finish(result).recursiveUnpack());
                } catch (e) {
                    reject(e);
                }
            });
    });
}

function remoteError(e) {
    return e instanceof GLib.Error && Gio.DBusError.is_remote_error(e)
        ? Gio.DBusError.get_remote_error(e) : '';
}

// Whether path exists; a path that cannot be looked at throws.
function exists(path) {
    try {
        Gio.File.new_for_path(path).query_info('standard::type', Gio.FileQueryInfoFlags.NONE,
            null);
        return true;
    } catch (e) {
        if (e instanceof GLib.Error && e.matches(Gio.IOErrorEnum, Gio.IOErrorEnum.NOT_FOUND))
            return false;
        throw e;
    }
}

// A file's text; '' where it cannot be read (a kernel without AppArmor has no label).
function textOf(path) {
    let bytes;
    try {
        bytes = GLib.file_get_contents(path)[1];
    } catch (e) {
        if (e instanceof GLib.Error) return '';
        throw e;
    }
    return new TextDecoder().decode(bytes);
}

// The sandbox a process runs in, told apart as xdg-desktop-portal does: a Flatpak app's
// D-Bus proxy runs in a root that holds /.flatpak-info, a snap's processes in a snap.*
// cgroup under a snap.* AppArmor label. '' for none; throws when the process's root cannot
// be looked into, which vouches for nothing.
function sandboxOf(pid) {
    const proc = `/proc/${pid}`;
    if (!exists(`${proc}/root/`)) throw new Error(`process ${pid} is gone`);
    if (exists(`${proc}/root/.flatpak-info`)) return 'Flatpak';
    const inSnapCgroup = textOf(`${proc}/cgroup`).split('\n').some(line =>
        line.split(':').slice(2).join(':').split('/').some(part => part.startsWith('snap.')));
    const label = textOf(`${proc}/attr/apparmor/current`) || textOf(`${proc}/attr/current`);
    if (inSnapCgroup || label.startsWith('snap.')) return 'snap';
    return '';
}

// Who may call: a verdict per caller's unique name, kept until that connection goes (unique
// names are never given out again).
class Callers {
    constructor() {
        this._verdicts = new Map();
    }

    // Resolves when sender may be answered; rejects with a Refusal when not, or with what
    // kept the question from an answer (then asked again next time).
    check(sender) {
        let entry = this._verdicts.get(sender);
        if (!entry) {
            const watch = Gio.DBus.session.signal_subscribe(DBUS_NAME, DBUS_NAME,
                'NameOwnerChanged', DBUS_PATH, sender, Gio.DBusSignalFlags.NONE,
                (_c, _s, _p, _i, _n, params) => {
                    if (params.deepUnpack()[2] === '') this._forget(sender);
                });
            const verdict = this._judge(sender).catch(e => {
                if (!(e instanceof Refusal)) this._forget(sender);
                throw e;
            });
            entry = {watch, verdict};
            this._verdicts.set(sender, entry);
        }
        return entry.verdict;
    }

    clear() {
        for (const sender of [...this._verdicts.keys()])
            this._forget(sender);
    }

    _forget(sender) {
        const entry = this._verdicts.get(sender);
        if (!entry) return;
        this._verdicts.delete(sender);
        Gio.DBus.session.signal_unsubscribe(entry.watch);
    }

    async _judge(sender) {
        const [credentials] = await askBus('GetConnectionCredentials',
            new GLib.Variant('(s)', [sender]), '(a{sv})');
        const pid = credentials.ProcessID;
        if (!Number.isInteger(pid) || pid <= 0)
            throw new Refusal(ACCESS_DENIED, 'the bus does not say which process the caller is');
        let sandbox;
        try {
            sandbox = sandboxOf(pid);
        } catch (e) {
            throw new Refusal(ACCESS_DENIED,
                `cannot tell whether the caller runs in a sandbox: ${e.message}`);
        }
        if (sandbox)
            throw new Refusal(ACCESS_DENIED, `the caller runs in a ${sandbox} sandbox`);
        let queued = [];
        try {
            [queued] = await askBus('ListQueuedOwners', new GLib.Variant('(s)', [CLIENT_NAME]),
                '(as)');
        } catch (e) {
            if (remoteError(e) !== NAME_HAS_NO_OWNER) throw e;
        }
        if (!queued.includes(sender))
            throw new Refusal(ACCESS_DENIED, `the caller has not asked for ${CLIENT_NAME}`);
    }
}

function requireRange(name, value, min, max) {
    if (!Number.isInteger(value) || value < min || value > max)
        throw new Refusal(INVALID_ARGS, `${name} ${value} is outside ${min}..${max}`);
}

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

// The desktop, docks and the shell's own windows are listed for the caller to leave out, but
// nothing moves or focuses them.
function refuseShell(w) {
    if (isShell(w)) throw new Refusal(ACCESS_DENIED, 'the window belongs to the desktop shell');
}

// Mutter 49 replaced get_maximized() and unmaximize(flags) by get_maximize_flags() and
// set_unmaximize_flags(flags); what the shell offers decides, not its version.
function unmaximize(w) {
    if (typeof w.get_maximize_flags === 'function') {
        if (w.get_maximize_flags()) w.set_unmaximize_flags(Meta.MaximizeFlags.BOTH);
    } else if (w.get_maximized()) {
        w.unmaximize(Meta.MaximizeFlags.BOTH);
    }
}

var WindowControl = class WindowControl {
    constructor() {
        this._dbus = null;
        this._callers = new Callers();
        // The pending move-resize of each window, by mutter's window id: calling it with
        // false answers its caller with the frame as it is.
        this._pending = new Map();
    }

    enable() {
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
    }

    disable() {
        for (const settle of [...this._pending.values()])
            settle(false);
        if (this._dbus) this._dbus.unexport();
        this._dbus = null;
        this._callers.clear();
    }

    // Runs fn(answer) once the caller is known to be one of the utility's programs outside
    // any sandbox; GNOME's own window interfaces refuse sandboxed callers alike, and a
    // sandbox's proxy hands its app every object on a connection it may talk to.
    _answerCaller(invocation, fn) {
        const answer = new Answer(invocation);
        this._callers.check(invocation.get_sender()).then(() => {
            if (this._dbus)
                answer.guard(() => fn(answer));
            else
                answer.error(new Refusal(UNKNOWN_OBJECT, 'the extension was turned off'));
        }, e => answer.error(e));
    }

    _find(id) {
        const wanted = Number(id);
        return managedWindows().find(w => w.get_id() === wanted) ?? null;
    }

    // Every window, top of the stacking order first.
    ListAsync(_params, invocation) {
        this._answerCaller(invocation, answer => {
            const workspace = global.workspace_manager.get_active_workspace();
            const sorted = global.display.sort_windows_by_stacking(managedWindows());
            const focused = global.display.focus_window;
            const out = [];
            for (let i = sorted.length - 1; i >= 0; --i) {
                const w = sorted[i];
                // pid and active came later: an older backend reads past them, and a newer
                // one reads an older extension's list without them.
                out.push(Object.assign({
                    id: String(w.get_id()),
                    title: w.get_title() ?? '',
                    class: w.get_wm_class() ?? '',
                    minimized: w.minimized,
                    onWorkspace: w.located_on_workspace(workspace),
                    shell: isShell(w),
                    xid: xidOf(w),
                    pid: w.get_pid(),
                    active: w === focused,
                }, frameOf(w)));
            }
            answer.value(out);
        });
    }

    // Answers once the frame is the one asked for, or when boundMs has passed with the
    // frame as it is then; never blocks the compositor while the client draws.
    MoveResizeAsync(params, invocation) {
        this._answerCaller(invocation, answer => this._moveResize(answer, ...params));
    }

    _moveResize(answer, id, x, y, width, height, boundMs) {
        requireRange('x', x, POSITION_MIN, POSITION_MAX);
        requireRange('y', y, POSITION_MIN, POSITION_MAX);
        requireRange('width', width, SIZE_MIN, SIZE_MAX);
        requireRange('height', height, SIZE_MIN, SIZE_MAX);
        const w = this._find(id);
        if (!w) {
            answer.value({found: false});
            return;
        }
        refuseShell(w);
        // One resize per window at a time: a newer one answers the older one now.
        const key = w.get_id();
        this._pending.get(key)?.(false);

        const signals = [];
        let timeout = 0;
        let gone = false;
        let settle = null;
        const release = () => {
            if (this._pending.get(key) === settle) this._pending.delete(key);
            for (const s of signals.splice(0)) {
                try {
                    w.disconnect(s);
                } catch (e) {
                    logError(e, 'MoveResize could not disconnect from its window');
                }
            }
            if (timeout) GLib.source_remove(timeout);
            timeout = 0;
        };
        // The callbacks below run outside the handler: what they throw answers the caller as
        // an error and ends the wait.
        const run = fn => {
            try {
                fn();
            } catch (e) {
                release();
                answer.error(e);
            }
        };
        settle = settled => run(() => {
            release();
            if (gone || !this._dbus)
                answer.value({found: false});
            else
                answer.value(Object.assign({found: true, settled}, frameOf(w)));
        });
        const check = () => run(() => {
            const f = frameOf(w);
            if (f.x === x && f.y === y && f.width === width && f.height === height)
                settle(true);
        });
        this._pending.set(key, settle);
        run(() => {
            unmaximize(w);
            if (w.is_fullscreen()) w.unmake_fullscreen();
            signals.push(w.connect('size-changed', check));
            signals.push(w.connect('position-changed', check));
            signals.push(w.connect('unmanaged', () => {
                gone = true;
                settle(false);
            }));
            timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.min(boundMs, MAX_BOUND_MS),
                () => {
                    timeout = 0;
                    settle(false);
                    return GLib.SOURCE_REMOVE;
                });
            // Moved first: where the client settles on another size than asked, mutter would
            // otherwise keep the old position for it.
            w.move_frame(true, x, y);
            w.move_resize_frame(true, x, y, width, height);
            if (answer.open) check();
        });
    }

    // Raises and focuses the window, unminimising it; says whether it is on top now.
    ActivateAsync([id], invocation) {
        this._answerCaller(invocation, answer => {
            const w = this._find(id);
            if (!w) {
                answer.value({found: false});
                return;
            }
            refuseShell(w);
            // A time taken now: outside an input event the shell's current time is none, and
            // mutter would take an activation that is not newer than the focused window's
            // last input for focus stealing, and only mark the window as wanting attention.
            w.activate(global.display.get_current_time_roundtrip());
            const sorted = global.display.sort_windows_by_stacking(managedWindows());
            answer.value({found: true, top: sorted[sorted.length - 1] === w});
        });
    }
};
