// The extension's background: the context-menu entry, the grabs it and the toolbar make, and the
// toolbar button's state. Page work runs in the page (readPage, injected into every frame);
// everything else happens in webstrip-host, reached by native messaging, which talks to the agent.
// The host also tells us when the agent has news: the button's badge then shows whether a message
// waits, and an open popup is given the new state. The same file runs as Chromium's service worker
// and as Firefox's background script.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const hostName = "norvane.vistrel.webstrip";
const menuId = "vistrel-grab";
// What the host accepts in one message; a picture's bytes grow by a third in Base64.
const maxMessageBytes = 64 * 1024 * 1024;
const maxPictureBytes = 40 * 1024 * 1024;

// Runs in each frame of the page: the page's title and address, and the frame's selection with its
// addresses made absolute. The fix-ups are made on a copy: the page the user sees is never changed.
function readPage() {
    const page = { title: document.title, url: location.href, selection: null };
    const selection = document.getSelection();
    if (!selection || selection.type.toLowerCase() === "none" || selection.rangeCount === 0)
        return page;
    const copy = document.createElement("div");
    let box = null;
    for (let i = 0; i < selection.rangeCount; ++i) {
        const range = selection.getRangeAt(i);
        copy.appendChild(range.cloneContents());
        const rect = range.getBoundingClientRect();
        box = box ? { left: Math.min(box.left, rect.left), top: Math.min(box.top, rect.top),
            right: Math.max(box.right, rect.right), bottom: Math.max(box.bottom, rect.bottom) } : rect;
    }
    // Read through the element, an address comes back resolved against the page.
    const resolved = (element, attribute) => {
        const value = element.getAttribute(attribute);
        if (!value)
            return;
        try {
            element.setAttribute(attribute, new URL(value, document.baseURI).href);
        } catch {
            // An address that cannot be resolved stays as written.
        }
    };
    copy.querySelectorAll("a[href], area[href]").forEach((e) => resolved(e, "href"));
    copy.querySelectorAll("img[src], input[src]").forEach((e) => resolved(e, "src"));
    copy.querySelectorAll("table[background], td[background]").forEach((e) => resolved(e, "background"));
    const html = copy.innerHTML;
    if (!html)
        return page;
    // The nearest element with a usable dir decides the direction.
    let element = selection.getRangeAt(0).commonAncestorContainer;
    if (element.nodeType !== Node.ELEMENT_NODE)
        element = element.parentElement;
    let rtl = false;
    for (; element; element = element.parentElement) {
        const dir = (element.getAttribute("dir") || "").trim().toLowerCase();
        if (dir === "rtl" || dir === "ltr") {
            rtl = dir === "rtl";
            break;
        }
    }
    page.selection = { html, text: selection.toString(), rtl,
        width: Math.round(box.right - box.left), height: Math.round(box.bottom - box.top) };
    return page;
}

// One host serves the extension while the browser runs: besides answering, it tells us when the
// agent has news, so the port stays open (which also keeps Chromium's service worker alive).
let port = null;
let nextId = 1;
const waiting = new Map();

function hostPort() {
    if (port)
        return port;
    port = api.runtime.connectNative(hostName);
    port.onMessage.addListener((answer) => {
        if (answer.event === "newData") {
            refresh();
            return;
        }
        const resolve = waiting.get(answer.id);
        if (!resolve)
            return;
        waiting.delete(answer.id);
        resolve(answer);
    });
    port.onDisconnect.addListener((gone) => {
        const lastError = api.runtime.lastError || gone.error;
        const error = lastError && lastError.message ? lastError.message : "The Vistrel host has ended.";
        port = null;
        for (const resolve of waiting.values())
            resolve({ ok: false, agent: false, error });
        waiting.clear();
    });
    return port;
}

function send(message) {
    // A character takes at most three bytes in UTF-8: only a long message is measured exactly.
    const json = JSON.stringify(message);
    if (json.length * 3 > maxMessageBytes && new TextEncoder().encode(json).length > maxMessageBytes)
        return Promise.resolve({ ok: false, error: "The grab is too large to hand over." });
    return new Promise((resolve) => {
        const id = nextId++;
        waiting.set(id, resolve);
        try {
            hostPort().postMessage({ ...message, id });
        } catch (e) {
            waiting.delete(id);
            resolve({ ok: false, agent: false, error: String(e && e.message ? e.message : e) });
        }
    });
}

// The top page's title and address, and the first selection: the top page's, else a frame's.
async function findSelection(tab) {
    let results = [];
    try {
        results = await api.scripting.executeScript({ target: { tabId: tab.id, allFrames: true }, func: readPage });
    } catch {
        // A page extensions may not enter (the browser's own pages) has no selection to give.
    }
    results = results.filter((r) => r && r.result).sort((a, b) => (a.frameId ?? 0) - (b.frameId ?? 0));
    const top = results.find((r) => (r.frameId ?? 0) === 0);
    const found = { title: top ? top.result.title : tab.title || "", url: top ? top.result.url : tab.url || "" };
    const withSelection = results.find((r) => r.result.selection);
    found.selection = withSelection ? withSelection.result.selection : null;
    return found;
}

function base64(buffer) {
    const bytes = new Uint8Array(buffer);
    const chunk = 0x8000;
    let text = "";
    for (let i = 0; i < bytes.length; i += chunk)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    return btoa(text);
}

// The picture as the browser has it (its cookies and cache apply); null when the browser cannot give
// it, and the host then tries itself.
async function pictureBytes(src) {
    try {
        const response = await fetch(src, { credentials: "include", cache: "force-cache" });
        if (!response.ok || Number(response.headers.get("content-length") || 0) > maxPictureBytes)
            return null;
        const reader = response.body.getReader();
        const parts = [];
        let size = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done)
                break;
            size += value.length;
            if (size > maxPictureBytes) {
                reader.cancel();
                return null;
            }
            parts.push(value);
        }
        return base64(await new Blob(parts).arrayBuffer());
    } catch {
        return null;
    }
}

async function grabPicture(src, page) {
    const message = { grab: "picture", title: page.title, url: page.url, src };
    const data = await pictureBytes(src);
    if (data !== null)
        message.data = data;
    return send(message);
}

// The toolbar's "Save Selected Text & Images": { found: false } when the page has no selection.
async function grabSelection(tab) {
    const found = await findSelection(tab);
    if (!found.selection)
        return { ok: false, found: false };
    return send({ grab: "selection", title: found.title, url: found.url, ...found.selection });
}

// The toolbar's "Save Entire Web Page" and "Save Link to Current Page".
async function grabPage(tab, isLink) {
    const found = await findSelection(tab);
    return send({ grab: isLink ? "link" : "page", title: found.title, url: found.url });
}

// The context menu's grab: the selection; else the picture under the menu; else the page.
async function grabIt(info, tab) {
    const found = await findSelection(tab);
    if (found.selection) {
        const answer = await send({ grab: "selection", title: found.title, url: found.url, ...found.selection });
        if (answer.agent !== false)
            return answer;
    }
    if (info && info.mediaType === "image" && info.srcUrl) {
        const answer = await grabPicture(info.srcUrl, found);
        if (answer.copied)
            return answer;
    }
    return send({ grab: "page", title: found.title, url: found.url });
}

// The toolbar. The popup asks through askToolbar(); the state the host last gave is kept for the badge
// and handed to every open popup.
let lastState = null;

function applyState(state) {
    lastState = state;
    const waits = state.signedIn && state.message !== "";
    api.action.setBadgeText({ text: waits ? "!" : "" });
    api.action.setTitle({ title: waits ? state.message : api.i18n.getMessage("extensionName") });
    // Every open popup shows the new state; with none open nobody listens.
    api.runtime.sendMessage({ vistrel: "state", state }).catch(() => {});
}

// A toolbar request to the host; a state in its answer is applied at once.
async function askToolbar(request) {
    const answer = await send(request);
    if (answer.state)
        applyState(answer.state);
    return answer;
}

// The agent's state again: on the host's news, at start, and when asked.
async function refresh() {
    const answer = await askToolbar({ toolbar: "state" });
    return answer.state ?? lastState;
}

// The tab of `windowId` that shows the page the toolbar acts on: the active one, unless that is a
// page of this extension (the popup opened as a page), then the one looked at last; in another window
// when this one shows only the extension's pages.
async function pageTab(windowId) {
    const own = api.runtime.getURL("");
    const pages = async (query) => (await api.tabs.query(query)).filter((t) => !(t.url || "").startsWith(own));
    const latest = (tabs) => tabs.sort((a, b) => (b.lastAccessed ?? 0) - (a.lastAccessed ?? 0))[0];
    const tabs = await pages(windowId === undefined ? { lastFocusedWindow: true } : { windowId });
    return tabs.find((t) => t.active) ?? latest(tabs) ?? latest(await pages({ windowType: "normal" }));
}

// Pages the toolbar opens replace the page in the current tab of its window.
async function openPage(address, windowId) {
    if (!/^https?:\/\//i.test(address))
        return { ok: false, error: "Only web pages are opened." };
    const tab = await pageTab(windowId);
    if (tab)
        await api.tabs.update(tab.id, { url: address });
    else
        await api.tabs.create({ url: address, windowId });
    return { ok: true };
}

// The web grabs of the toolbar on the page of its window.
async function toolbarGrab(kind, windowId) {
    const tab = await pageTab(windowId);
    if (!tab)
        return { ok: false, found: false };
    return kind === "selection" ? grabSelection(tab) : grabPage(tab, kind === "link");
}

globalThis.vistrel = { grabIt, grabSelection, grabPage, grabPicture, toolbar: askToolbar, refresh, openPage, toolbarGrab,
    state: () => lastState };

api.runtime.onMessage.addListener((message, sender, sendResponse) => {
    let work = null;
    if (message.vistrel === "toolbar")
        work = askToolbar(message.request);
    else if (message.vistrel === "refresh")
        work = refresh().then((state) => ({ state }));
    else if (message.vistrel === "open")
        work = openPage(message.address, message.windowId);
    else if (message.vistrel === "grab")
        work = toolbarGrab(message.kind, message.windowId);
    if (!work)
        return false;
    work.then(sendResponse, (e) => sendResponse({ ok: false, error: String(e && e.message ? e.message : e) }));
    return true;
});

api.runtime.onInstalled.addListener(() => {
    api.contextMenus.create({ id: menuId, title: api.i18n.getMessage("grabIt"),
        contexts: ["page", "image", "selection", "link"] });
});

api.contextMenus.onClicked.addListener((info, tab) => {
    if (info.menuItemId === menuId)
        grabIt(info, tab).then((answer) => {
            if (!answer.ok)
                console.warn("Vistrel grab:", answer.error);
        });
});

// Once, a second after the browser (and with it this script) starts: the host learns which version
// runs here, and the button shows the agent's state.
api.action.setBadgeBackgroundColor({ color: "#c80000" });
setTimeout(() => {
    send({ toolbar: "hello", version: api.runtime.getManifest().version });
    refresh();
}, 1000);
