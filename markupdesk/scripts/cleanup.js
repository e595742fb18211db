// The clean-up of a clipped page on its elements: tags are unwrapped (their children stay), a line
// break marks where a row, heading or div ended, attributes and styles are cleared as the flags say.
'use strict';

(() => {
    const TABLES = 1;
    const FONTS = 2;
    const BACKGROUND = 4;
    const SCRIPTS = 8;
    const POSITIONING = 16;
    const TEXT_ONLY = 32;
    const FORMATTING = 31;

    function unwrap(element, lineBreak) {
        const parent = element.parentNode;
        if (!parent) {
            return;
        }
        while (element.firstChild) {
            parent.insertBefore(element.firstChild, element);
        }
        if (lineBreak) {
            parent.insertBefore(document.createElement('br'), element);
        }
        element.remove();
    }

    function unwrapAll(root, selector, lineBreak) {
        for (const element of root.querySelectorAll(selector)) {
            unwrap(element, lineBreak);
        }
    }

    function unposition(body) {
        for (const element of [body, ...body.querySelectorAll('*')]) {
            if (element.style && element.style.position.toLowerCase() === 'absolute') {
                element.style.position = 'static';
            }
        }
    }

    function removeScripts(body, cutOut) {
        for (const script of Array.from(document.scripts)) {
            if (cutOut && body.contains(script)) {
                script.remove();
            } else {
                script.text = '';
                script.removeAttribute('src');
            }
        }
        const addressAttributes = /^(href|src|action|formaction|xlink:href)$/i;
        for (const element of document.querySelectorAll('*')) {
            for (const attribute of Array.from(element.attributes)) {
                const handler = /^on/i.test(attribute.name);
                const scriptAddress = addressAttributes.test(attribute.name) && /^\s*javascript:/i.test(attribute.value);
                if (handler || scriptAddress) {
                    element.removeAttribute(attribute.name);
                }
            }
        }
    }

    function removeFonts(body) {
        unwrapAll(body, 'font', false);
        unwrapAll(body, 'h1, h2, h3, h4, h5, h6', true);
        for (const link of body.querySelectorAll('link')) {
            link.remove();
        }
        for (const link of document.querySelectorAll('link[href]')) {
            if (/\bstylesheet\b/i.test(link.rel)) {
                link.removeAttribute('href');
            }
        }
    }

    // "frames" for a frame set (nothing changed), "none" when nothing was to be done, {text} when
    // the editor is to make the body of its plain text, else "done".
    window.vistrel.cleanup = (flags) => {
        if (flags <= 0) {
            return 'none';
        }
        if (document.getElementsByTagName('frame').length > 0) {
            return 'frames';
        }
        const body = document.body;
        if (!body) {
            return 'none';
        }
        const before = window.vistrel.snapshot();
        const textOnly = (flags & (TEXT_ONLY | BACKGROUND)) === (TEXT_ONLY | BACKGROUND);
        const text = textOnly ? body.innerText : null;
        if (!textOnly) {
            if (flags & POSITIONING) {
                unposition(body);
            }
            if (flags & SCRIPTS) {
                removeScripts(body, flags === FORMATTING);
            }
            if (flags & TABLES) {
                unwrapAll(body, 'table, tbody', false);
                unwrapAll(body, 'tr', true);
                unwrapAll(body, 'td', false);
            }
            if (flags & FONTS) {
                removeFonts(body);
            }
            if (flags === FORMATTING) {
                unwrapAll(body, 'span', false);
                unwrapAll(body, 'div', true);
            }
        }
        if (flags & BACKGROUND) {
            body.removeAttribute('background');
            document.bgColor = '#FFFFFF';
        }
        if (textOnly) {
            window.vistrel.holdSnapshot(before);
            return { text };
        }
        window.vistrel.remember(before);
        return 'done';
    };
})();
