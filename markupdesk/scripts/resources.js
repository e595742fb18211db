// What saving needs from the live document: the list of what each document (and each frame of the
// same origin) refers to, a fetch that prefers the browser's cache, and a copy of each document with
// the references the editor chose written in. The live document itself is never changed.
'use strict';

(() => {
    function absolute(doc, address) {
        try {
            return new URL(address, doc.baseURI).href;
        } catch {
            return '';
        }
    }

    function frameDocument(element) {
        try {
            const inner = element.contentDocument;
            return inner && inner.documentElement ? inner : null;
        } catch {
            return null;
        }
    }

    function pictureAddress(doc, image) {
        const lazy = image.getAttribute('data-src');
        const placeholder = !image.getAttribute('src') || image.src.startsWith('data:');
        if (lazy && placeholder) {
            return absolute(doc, lazy);
        }
        return image.currentSrc || image.src;
    }

    // Elements are numbered in the order of documentElement.querySelectorAll('*'), which a deep copy
    // of the document keeps.
    function collectDocument(doc) {
        const items = [];
        const styles = [];
        const frames = [];
        Array.from(doc.documentElement.querySelectorAll('*')).forEach((element, n) => {
            const tag = element.localName;
            if (tag === 'img') {
                const address = pictureAddress(doc, element);
                if (address) {
                    items.push({ n, kind: 'picture', attribute: 'src', url: address });
                }
            } else if (tag === 'input' && element.type === 'image' && element.src) {
                items.push({ n, kind: 'picture', attribute: 'src', url: element.src });
            } else if (tag === 'script' && element.src) {
                items.push({ n, kind: 'script', attribute: 'src', url: element.src });
            } else if (tag === 'link' && /\bstylesheet\b/i.test(element.rel) && element.href) {
                items.push({ n, kind: 'style', attribute: 'href', url: element.href });
            } else if (tag === 'frame' || tag === 'iframe') {
                const inner = frameDocument(element);
                if (inner) {
                    frames.push({ n, document: collectDocument(inner) });
                }
            } else if (tag === 'style') {
                styles.push({ n, inline: false, css: element.textContent });
            }
            if (/^(body|table|td|th)$/.test(tag) && element.getAttribute('background')) {
                const address = absolute(doc, element.getAttribute('background'));
                items.push({ n, kind: 'background', attribute: 'background', url: address });
            }
            if (element.hasAttribute('style')) {
                styles.push({ n, inline: true, css: element.getAttribute('style') });
            }
        });
        return { url: doc.URL, base: doc.baseURI, items, styles, frames };
    }

    function setUtf8(copy) {
        const head = copy.querySelector('head');
        for (const meta of copy.querySelectorAll('meta[charset], meta[http-equiv]')) {
            if (meta.hasAttribute('charset') || /^content-type$/i.test(meta.getAttribute('http-equiv'))) {
                meta.remove();
            }
        }
        if (head) {
            const meta = copy.ownerDocument.createElement('meta');
            meta.setAttribute('charset', 'utf-8');
            head.insertBefore(meta, head.firstChild);
        }
    }

    // A saved picture is the picture the user saw: the candidates and lazy-loading hints go.
    function settlePicture(element) {
        for (const name of ['srcset', 'sizes', 'loading', 'data-src', 'data-srcset']) {
            element.removeAttribute(name);
        }
        const parent = element.parentElement;
        if (parent && parent.localName === 'picture') {
            for (const source of Array.from(parent.querySelectorAll('source'))) {
                source.remove();
            }
        }
    }

    function serializeDocument(doc, edits) {
        const live = Array.from(doc.documentElement.querySelectorAll('*'));
        const copy = doc.documentElement.cloneNode(true);
        const elements = Array.from(copy.querySelectorAll('*'));
        if (edits.absoluteLinks) {
            for (const element of elements) {
                if ((element.localName === 'a' || element.localName === 'area') && element.hasAttribute('href')) {
                    element.setAttribute('href', element.href);
                }
            }
        }
        const base = copy.querySelector('base[href]');
        if (base) {
            base.removeAttribute('href');
        }
        for (const edit of edits.attributes) {
            const element = elements[edit.n];
            if (!element) {
                continue;
            }
            element.setAttribute(edit.attribute, edit.value);
            element.removeAttribute('integrity');
            element.removeAttribute('crossorigin');
            if (element.localName === 'img') {
                settlePicture(element);
            }
        }
        for (const edit of edits.styles) {
            const element = elements[edit.n];
            if (!element) {
                continue;
            }
            if (edit.inline) {
                element.setAttribute('style', edit.css);
            } else {
                element.textContent = edit.css;
            }
        }
        const frames = edits.frames.map((frame) => {
            const inner = serializeDocument(frameDocument(live[frame.n]), frame.edits);
            return { n: frame.n, html: inner.html, frames: inner.frames };
        });
        setUtf8(copy);
        const doctype = doc.doctype ? new XMLSerializer().serializeToString(doc.doctype) + '\n' : '';
        return { html: doctype + copy.outerHTML, frames };
    }

    window.vistrel.collect = () => collectDocument(document);

    window.vistrel.serialize = (edits) => serializeDocument(document, edits);

    // Fetches an address as the page would, taking the browser's cached copy when there is one;
    // the answer goes to bridge.fetched(id, ok, base64, reason). False when the bridge is not there.
    window.vistrel.fetch = (id, address, limit, timeout) => {
        const bridge = window.vistrel.bridge();
        if (!bridge) {
            return false;
        }
        const controller = new AbortController();
        const timer = setTimeout(() => controller.abort(), timeout);
        fetch(address, { cache: 'force-cache', credentials: 'include', signal: controller.signal })
            .then((response) => {
                if (!response.ok) {
                    throw new Error(`HTTP status ${response.status}`);
                }
                if (Number(response.headers.get('content-length') || 0) > limit) {
                    throw new Error('too large');
                }
                return response.blob();
            })
            .then((blob) => {
                if (blob.size > limit) {
                    throw new Error('too large');
                }
                return new Promise((resolve, reject) => {
                    const reader = new FileReader();
                    reader.onload = () => resolve(reader.result);
                    reader.onerror = () => reject(reader.error);
                    reader.readAsDataURL(blob);
                });
            })
            .then((data) => bridge.fetched(id, true, data.slice(data.indexOf(',') + 1), ''))
            .catch((error) => bridge.fetched(id, false, '', String(error)))
            .finally(() => clearTimeout(timer));
        return true;
    };
})();
