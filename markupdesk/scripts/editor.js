// The editor's own code in the page. It runs in a script world of its own beside the page, whose
// scripts are off; the editor calls window.vistrel.* and reads the return values. What happens later
// (the document changed, a fetch ended) comes back through the web channel's "bridge" object.
'use strict';

window.vistrel = (() => {
    let bridge = null;
    let dirty = false;
    let observer = null;
    let pendingSnapshot = null;
    const cleanupSnapshots = [];

    if (typeof qt !== 'undefined' && qt.webChannelTransport) {
        new QWebChannel(qt.webChannelTransport, (channel) => {
            bridge = channel.objects.bridge;
        });
    }

    function markDirty() {
        if (dirty) {
            return;
        }
        dirty = true;
        if (bridge) {
            bridge.contentChanged();
        }
    }

    function sameOriginFrames(doc) {
        const documents = [];
        for (const frame of doc.querySelectorAll('frame, iframe')) {
            try {
                if (frame.contentDocument) {
                    documents.push(frame.contentDocument);
                }
            } catch {
                // a frame of another origin stays as it is
            }
        }
        return documents;
    }

    function exec(command, value) {
        return document.execCommand(command, false, value === undefined ? null : value);
    }

    function snapshot() {
        return document.documentElement.innerHTML;
    }

    function remember(before) {
        cleanupSnapshots.push({ before, after: snapshot() });
    }

    return {
        bridge: () => bridge,
        sameOriginFrames,
        remember,
        snapshot,

        // A document finished loading: design mode unless quick, watching for changes from now on.
        loaded(quick) {
            if (!quick) {
                document.designMode = 'on';
                for (const doc of sameOriginFrames(document)) {
                    doc.designMode = 'on';
                }
            }
            dirty = false;
            if (!observer) {
                observer = new MutationObserver(markDirty);
                observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
            }
            return document.scripts.length;
        },

        setClean() {
            dirty = false;
        },

        exec,

        // The editing command with a value, then "Unselect" when asked.
        execThenUnselect(command, value) {
            const done = exec(command, value);
            exec('Unselect');
            return done;
        },

        // A clean-up is undone as a whole while nothing changed after it; else the document's own undo.
        undo() {
            const last = cleanupSnapshots[cleanupSnapshots.length - 1];
            if (last && snapshot() === last.after) {
                cleanupSnapshots.pop();
                document.documentElement.innerHTML = last.before;
                return true;
            }
            return exec('Undo');
        },

        queryValue(command) {
            return document.queryCommandValue(command);
        },

        backColor() {
            return document.bgColor;
        },

        setBackColor(colour) {
            document.bgColor = colour;
        },

        insertHtml(html) {
            const selection = document.getSelection();
            if (!selection || selection.rangeCount === 0) {
                return false;
            }
            if (document.designMode === 'on') {
                return exec('insertHTML', html);
            }
            const range = selection.getRangeAt(0);
            range.deleteContents();
            range.insertNode(range.createContextualFragment(html));
            return true;
        },

        direction(leftToRight) {
            const selection = document.getSelection();
            if (!selection || selection.rangeCount === 0) {
                return false;
            }
            const holder = document.createElement('div');
            holder.appendChild(selection.getRangeAt(0).cloneContents());
            const dir = leftToRight ? 'ltr' : 'rtl';
            for (const element of holder.querySelectorAll('[dir]')) {
                element.setAttribute('dir', dir);
            }
            const align = leftToRight ? 'left' : 'right';
            this.insertHtml(`<div dir=${dir} align=${align}>${holder.innerHTML}&nbsp;</div>`);
            selection.modify('move', leftToRight ? 'backward' : 'forward', 'character');
            return true;
        },

        autoFormat(backColour, textColour, fontName, fontSize) {
            document.bgColor = backColour;
            document.fgColor = textColour;
            exec('SelectAll');
            exec('FontName', fontName);
            if (fontSize !== null) {
                exec('FontSize', fontSize);
            }
            exec('Unselect');
        },

        scrollToEnd() {
            window.scrollTo(0, 100000);
        },

        // The text-only clean-up's second half: the body becomes the HTML the editor made of its text.
        replaceBody(html) {
            const before = pendingSnapshot === null ? snapshot() : pendingSnapshot;
            pendingSnapshot = null;
            document.body.innerHTML = html;
            remember(before);
        },

        holdSnapshot(before) {
            pendingSnapshot = before;
        },
    };
})();
