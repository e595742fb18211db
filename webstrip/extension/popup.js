// The toolbar button's popup: shows the band for the state webstrip-host reports, sends every click
// and menu choice to the host, and does what the host answers: show a state or a menu, open a page
// in the current tab of this window, run a web grab, or show a tip or a message. Everything is
// asked of the background, which keeps the one connection to the host and passes the host's news
// on to this page ("state" messages), so an open popup follows the agent.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const band = document.getElementById("band");
const search = document.getElementById("search");
const menu = document.getElementById("menu");
let windowId;
let openedBy = null; // the button whose menu is open
let busy = false;

function ask(message) {
    return api.runtime.sendMessage({ ...message, windowId });
}

function host(request) {
    return ask({ vistrel: "toolbar", request });
}

// The elements of a command: the button, or the main part and arrow of a split button.
function partsOf(command) {
    const element = band.querySelector(`[data-command="${command}"]`);
    if (!element)
        return null;
    if (element.classList.contains("split"))
        return { element, main: element.querySelector(".main"), arrow: element.querySelector(".arrow") };
    return { element, main: element, arrow: null };
}

function showState(state) {
    if (!state)
        return;
    document.body.dataset.signedIn = state.signedIn;
    document.body.dataset.labels = state.labels;
    for (const button of state.buttons) {
        const parts = partsOf(button.command);
        if (!parts)
            continue;
        parts.element.hidden = !button.visible;
        for (const part of [parts.main, parts.arrow]) {
            if (part)
                part.disabled = !button.enabled;
        }
        const label = parts.main.querySelector(".label");
        if (label)
            label.textContent = button.label;
        if (button.toolTip)
            parts.main.title = button.toolTip;
        else
            parts.main.removeAttribute("title");
        if (!button.label)
            parts.main.setAttribute("aria-label", button.toolTip || parts.main.getAttribute("aria-label") || "");
    }
    // A menu of the old state may offer what no longer applies.
    if (openedBy && openedBy.disabled)
        closeMenu();
}

function closeMenu(focusBack = false) {
    menu.hidden = true;
    menu.replaceChildren();
    if (openedBy) {
        openedBy.setAttribute("aria-expanded", "false");
        if (focusBack)
            openedBy.focus();
    }
    openedBy = null;
}

function menuEntry(entry, number, inGroup) {
    const item = document.createElement("button");
    item.type = "button";
    const checkable = entry.checked !== undefined;
    item.setAttribute("role", checkable ? "menuitemcheckbox" : "menuitem");
    if (checkable)
        item.setAttribute("aria-checked", entry.checked ? "true" : "false");
    item.textContent = entry.label;
    item.dataset.number = entry.number;
    item.dataset.kind = entry.kind;
    item.addEventListener("click", () => choose(number, entry.number));
    if (inGroup)
        item.dataset.group = inGroup;
    return item;
}

// Sub-menus are shown as headed groups: their items stay one keystroke apart.
function fillMenu(container, number, entries) {
    for (const entry of entries) {
        if (entry.kind === "separator") {
            container.append(document.createElement("hr"));
        } else if (entry.kind === "menu") {
            const group = document.createElement("div");
            group.className = "group";
            group.setAttribute("role", "group");
            group.setAttribute("aria-label", entry.label);
            const heading = document.createElement("div");
            heading.className = "heading";
            heading.textContent = entry.label;
            group.append(heading);
            for (const child of entry.entries)
                group.append(menuEntry(child, number, entry.label));
            if (entry.entries.length === 0) {
                const empty = document.createElement("div");
                empty.className = "empty";
                empty.textContent = "(empty)";
                group.append(empty);
            }
            container.append(group);
        } else {
            container.append(menuEntry(entry, number, null));
        }
    }
}

function showMenu(shown, button) {
    closeMenu();
    openedBy = button;
    button.setAttribute("aria-expanded", "true");
    menu.dataset.number = shown.number;
    menu.setAttribute("aria-label", button.getAttribute("aria-label") || button.textContent.trim());
    fillMenu(menu, shown.number, shown.entries);
    // Under the button that opened it, inside the popup.
    const left = (button.closest(".split") ?? button).getBoundingClientRect().left - band.getBoundingClientRect().left;
    menu.style.marginLeft = `${Math.max(0, Math.min(left, band.scrollWidth - 200))}px`;
    menu.hidden = false;
    const first = menu.querySelector("[role^=menuitem]");
    if (first)
        first.focus();
}

function showBox(box, tipName) {
    return new Promise((resolve) => {
        const panel = document.getElementById("box");
        document.getElementById("box-caption").textContent = box.caption;
        document.getElementById("box-text").textContent = box.text;
        document.getElementById("box-lead").hidden = !tipName;
        document.getElementById("box-again").hidden = !tipName;
        const check = document.getElementById("box-check");
        check.checked = false;
        const ok = document.getElementById("box-ok");
        const done = () => {
            panel.hidden = true;
            ok.removeEventListener("click", done);
            panel.removeEventListener("keydown", escape);
            resolve(tipName ? check.checked : false);
        };
        const escape = (event) => {
            if (event.key === "Escape") {
                event.preventDefault();
                done();
            }
        };
        ok.addEventListener("click", done);
        panel.addEventListener("keydown", escape);
        panel.hidden = false;
        ok.focus();
    });
}

// The popup goes once its work is done; opened as a page (tests, a pinned tab) it stays.
async function finish() {
    const tab = api.tabs.getCurrent ? await api.tabs.getCurrent() : undefined;
    if (!tab)
        window.close();
}

// Does what an answer of the host asks for.
async function follow(answer) {
    if (!answer)
        return;
    if (answer.state)
        showState(answer.state);
    if (answer.menu) {
        showMenu(answer.menu, answer.menuButton ?? openedBy ?? document.activeElement);
        return;
    }
    if (answer.inform)
        await showBox(answer.inform, null);
    if (answer.grab) {
        if (answer.tip && await showBox(answer.tip, answer.tip.name))
            await host({ toolbar: "tipOff", name: answer.tip.name });
        const grabbed = await ask({ vistrel: "grab", kind: answer.grab });
        if (grabbed && grabbed.found === false && answer.notFound) {
            await showBox(answer.notFound, null);
            return;
        }
        if (grabbed && grabbed.ok)
            await finish();
        return;
    }
    if (answer.open) {
        await ask({ vistrel: "open", address: answer.open });
        await finish();
    }
}

async function run(work) {
    if (busy)
        return;
    busy = true;
    document.body.dataset.busy = "true";
    try {
        await follow(await work());
    } finally {
        busy = false;
        delete document.body.dataset.busy;
    }
}

function click(command, button, arrow) {
    closeMenu();
    run(async () => {
        const answer = await host({ toolbar: "click", command, arrow });
        if (answer && answer.menu)
            answer.menuButton = button;
        return answer;
    });
}

function choose(number, chosen) {
    closeMenu();
    run(() => host({ toolbar: "choose", menu: number, number: chosen }));
}

function searchTags() {
    closeMenu();
    run(() => host({ toolbar: "search", text: search.value }));
}

for (const element of band.querySelectorAll("[data-command]")) {
    const command = Number(element.dataset.command);
    if (command === 32773)
        element.addEventListener("click", searchTags);
    else if (element.classList.contains("split")) {
        const main = element.querySelector(".main");
        const arrow = element.querySelector(".arrow");
        main.addEventListener("click", () => click(command, main, false));
        arrow.addEventListener("click", () => click(command, arrow, true));
    } else {
        element.addEventListener("click", () => click(command, element, false));
    }
}

search.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
        event.preventDefault();
        searchTags();
    }
});

// Keyboard: left and right move along the band, down opens a button's menu, up and down move in
// a menu, Escape closes it and goes back to its button.
function focusables(container, selector) {
    return [...container.querySelectorAll(selector)].filter((e) => !e.disabled && e.offsetParent !== null);
}

band.addEventListener("keydown", (event) => {
    if (event.target === search && (event.key === "ArrowLeft" || event.key === "ArrowRight"))
        return;
    const items = focusables(band, "button, input");
    const at = items.indexOf(document.activeElement);
    if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
        event.preventDefault();
        const step = event.key === "ArrowRight" ? 1 : -1;
        items[(at + step + items.length) % items.length].focus();
    } else if (event.key === "ArrowDown" && event.target.matches("[aria-haspopup], .split .main")) {
        event.preventDefault();
        const split = event.target.closest(".split");
        (split ? split.querySelector(".arrow") : event.target).click();
    }
});

menu.addEventListener("keydown", (event) => {
    const items = focusables(menu, "[role^=menuitem]");
    const at = items.indexOf(document.activeElement);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : -1;
        items[(at + step + items.length) % items.length].focus();
    } else if (event.key === "Escape") {
        event.preventDefault();
        closeMenu(true);
    }
});

document.addEventListener("click", (event) => {
    if (openedBy && !menu.contains(event.target) && !event.target.closest(".button"))
        closeMenu();
});

// The host's news while the popup is open.
api.runtime.onMessage.addListener((message) => {
    if (message.vistrel === "state")
        showState(message.state);
});

(async () => {
    windowId = (await api.windows.getCurrent()).id;
    const answer = await ask({ vistrel: "refresh" });
    showState(answer && answer.state);
    document.body.dataset.ready = "true";
    search.focus();
})();
