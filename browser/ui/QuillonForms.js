// The form operations of the browser pane. Every document gets this library when it is made, in a script
// world of the program's own, out of reach of the page's scripts: QuillonForms.list(options),
// .setByName(pairs) and .fill([writes, origin]). The program calls this function with the name rules as
// data (see NameRulesAsJson) and a token of its own; values reach the page as JSON data, never as script
// text.
//
// The document and form properties are read through the prototypes' own getters: a page element named
// "forms" or "elements" would otherwise stand in for them.
(function (nameRules, submittedToken) {
'use strict';
    const descriptor = (proto, name) => Object.getOwnPropertyDescriptor(proto, name);
    const getter = (proto, name) => descriptor(proto, name).get;
    const formsOf = getter(Document.prototype, 'forms');
    const elementsOf = getter(HTMLFormElement.prototype, 'elements');
    const contentTypeOf = getter(Document.prototype, 'contentType');
    const tagsOf = Document.prototype.getElementsByTagName;
    const isHtml = () => ['text/html', 'application/xhtml+xml'].includes(contentTypeOf.call(document));
    const text = (v) => (v === undefined || v === null) ? '' : String(v);
    const nameOf = (element) => text(element.name);

    // What the fill may change: 'text' for boxes that take text, 'list' for list boxes, '' for the rest
    // (hidden fields, buttons, file boxes, check boxes, radio buttons, disabled or read-only fields).
    const TextTypes = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);
    const inputTypeOf = getter(HTMLInputElement.prototype, 'type');
    const kindOf = (el) => {
        if (el.matches(':disabled'))
            return '';
        if (el instanceof HTMLInputElement)
            return !el.readOnly && TextTypes.has(inputTypeOf.call(el)) ? 'text' : '';
        if (el instanceof HTMLTextAreaElement)
            return el.readOnly ? '' : 'text';
        return el instanceof HTMLSelectElement ? 'list' : '';
    };

    // Values go in through the prototypes' own setters, whatever the page has defined on its elements or
    // prototypes, and the page hears of each as of a person's typing.
    const inputValue = descriptor(HTMLInputElement.prototype, 'value');
    const textAreaValue = descriptor(HTMLTextAreaElement.prototype, 'value');
    const optionsOf = getter(HTMLSelectElement.prototype, 'options');
    const selectedIndex = descriptor(HTMLSelectElement.prototype, 'selectedIndex');
    const optionValueOf = getter(HTMLOptionElement.prototype, 'value');
    const optionTextOf = getter(HTMLOptionElement.prototype, 'text');
    const sameText = (a, b) => a.trim().toLowerCase() === b.trim().toLowerCase();
    const optionIndexFor = (select, value) => {
        const options = optionsOf.call(select);
        for (let i = 0; i < options.length; ++i)
            if (sameText(optionValueOf.call(options[i]), value) ||
                sameText(optionTextOf.call(options[i]), value))
                return i;
        return -1;
    };
    const tell = (el) => {
        el.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
        el.dispatchEvent(new Event('change', {bubbles: true}));
    };
    // True when the element took the value. A list box takes only one of its own options; a box that
    // refuses the text (a number box given letters) gets its old value back.
    const writeField = (el, value) => {
        const kind = kindOf(el);
        if (kind === 'list') {
            const index = optionIndexFor(el, value);
            if (index < 0)
                return false;
            selectedIndex.set.call(el, index);
        } else if (kind === 'text' && el instanceof HTMLTextAreaElement) {
            textAreaValue.set.call(el, value);
        } else if (kind === 'text') {
            const before = inputValue.get.call(el);
            inputValue.set.call(el, value);
            if (value !== '' && inputValue.get.call(el) === '') {
                inputValue.set.call(el, before);
                return false;
            }
        } else {
            return false;
        }
        tell(el);
        return true;
    };

    // A page can hold any number of elements and any amount of text; the listing takes at most this much, so
    // a Fill costs time in proportion to what a person could fill, never to the page's size.
    const MostElements = 2000;
    const LongestPart = 2000;
    const cut = (t) => t.length > LongestPart ? t.slice(0, LongestPart) : t;

    // Every element of every form of the document in form order; a failure ends the list there. With
    // formless set, the text boxes and list boxes outside any form follow in document order (pages that
    // build their form by script often have no form element).
    const fillElements = (formless) => {
        const elements = [];
        try {
            const forms = formsOf.call(document);
            for (let f = 0; f < forms.length && elements.length < MostElements; ++f) {
                const inForm = elementsOf.call(forms[f]);
                for (let e = 0; e < inForm.length && elements.length < MostElements; ++e)
                    elements.push(inForm[e]);
            }
            if (formless)
                for (const el of document.querySelectorAll('input, select, textarea')) {
                    if (elements.length >= MostElements)
                        break;
                    if (el.form === null)
                        elements.push(el);
                }
        } catch (error) {
        }
        return elements;
    };

    // Whether a person sees an element: rendered with a usable size, inside the page, neither hidden,
    // transparent nor clipped away by style, and not in a part of the page that is hidden or inert.
    // Decided from the layout and the computed style, never from names: spam traps, and pages that send
    // what is typed into them, hide their boxes in all these ways. One checker serves one operation, so
    // the styles it reads stay those of that moment.
    const SmallestSide = 4;
    const clipsAway = (style) => {
        const clip = text(style.clip);
        if (clip.startsWith('rect(') && (style.position === 'absolute' || style.position === 'fixed')) {
            const [top, right, bottom, left] = clip.slice(5, -1).split(/[\s,]+/).map(parseFloat);
            if (right - left < SmallestSide || bottom - top < SmallestSide)
                return true;
        }
        const path = text(style.clipPath);
        return /^inset\(\s*(50|[6-9]\d|100)%/.test(path) || /^circle\(\s*0(px)?[\s)]/.test(path);
    };
    const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) >= SmallestSide &&
                              Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) >= SmallestSide;
    const visibilityChecker = () => {
        const styles = new Map();
        const styleOf = (node) => {
            if (!styles.has(node))
                styles.set(node, getComputedStyle(node));
            return styles.get(node);
        };
        const root = document.documentElement;
        const pageRight = Math.max(root.scrollWidth, window.innerWidth);
        const pageBottom = Math.max(root.scrollHeight, window.innerHeight);
        return (el) => {
            if (el.closest('[inert], [aria-hidden="true" i], [hidden]'))
                return false;
            const closed = el.closest('details:not([open])');
            if (closed && !el.closest('summary'))
                return false;
            const box = el.getBoundingClientRect();
            if (box.width < SmallestSide || box.height < SmallestSide)
                return false;
            const left = box.left + window.scrollX;
            const top = box.top + window.scrollY;
            if (left + box.width <= 0 || top + box.height <= 0 || left >= pageRight || top >= pageBottom)
                return false;
            if (styleOf(el).visibility !== 'visible')
                return false;
            for (let node = el; node instanceof Element; node = node.parentElement) {
                const style = styleOf(node);
                if (parseFloat(style.opacity) < 0.1 || style.contentVisibility === 'hidden' || clipsAway(style))
                    return false;
                if (node !== el && node !== root && node !== document.body && style.overflow !== 'visible' &&
                    !overlap(box, node.getBoundingClientRect()))
                    return false;
            }
            return true;
        };
    };

    // The form an element is sent with; the fields outside any form go with the nearest part of the page
    // that holds them. What the page says of each form (its names, its buttons, its first words) tells the
    // program what a form left alone was for.
    const Containers = 'fieldset, section, aside, nav, header, footer, article, dialog, main, [role=form], ' +
                       '[role=search]';
    const LongestHint = 300;
    // The first characters of a node's text, read no further than needed.
    const textStart = (node, most) => {
        let out = '';
        const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
        for (let t = walker.nextNode(); t && out.length < most; t = walker.nextNode())
            out += t.data.slice(0, most - out.length);
        return out;
    };
    const groupHints = (group) => {
        const words = [group.id, group.getAttribute('name'), group.getAttribute('class'),
                       group.getAttribute('action'), group.getAttribute('aria-label'), group.getAttribute('role')];
        for (const button of group.querySelectorAll('button, input[type=submit], input[type=image]'))
            words.push(button instanceof HTMLInputElement ? cut(text(button.value)) : textStart(button, 100));
        words.push(textStart(group, LongestHint));
        return words.map((w) => cut(text(w))).join(' ').replace(/\s+/g, ' ').trim().slice(0, 2 * LongestHint);
    };
    const groupsOf = () => {
        const indexes = new Map();
        const hints = [];
        const groupOf = (el) => {
            const group = el.form || el.closest(Containers) || document.body || document.documentElement;
            if (!indexes.has(group)) {
                indexes.set(group, hints.length);
                hints.push(groupHints(group));
            }
            return indexes.get(group);
        };
        return [groupOf, hints];
    };

    const Controls = 'input, select, textarea, button';
    const LongestText = 200;
    const Inline = new Set(['A', 'ABBR', 'B', 'BIG', 'CODE', 'EM', 'FONT', 'I', 'LABEL', 'NOBR', 'SMALL',
                            'SPAN', 'STRONG', 'SUB', 'SUP', 'U']);
    const squeeze = (t) => t.replace(/\s+/g, ' ').trim().slice(0, LongestText);
    // The element's text without that of the controls inside it (a list box's options).
    const plainText = (node) => {
        let out = '';
        const walk = (parent) => {
            for (let c = parent.firstChild; c && out.length < 4 * LongestText; c = c.nextSibling) {
                if (c.nodeType === Node.TEXT_NODE)
                    out += c.data;
                else if (c.nodeType === Node.ELEMENT_NODE && !c.matches(Controls + ', option, script, style'))
                    walk(c);
            }
        };
        walk(node);
        return squeeze(out);
    };
    const holdsControl = (node, field) =>
        node.matches(Controls) || node.querySelector(Controls) !== null ||
        (node instanceof HTMLLabelElement && node.control !== null && node.control !== field);
    const textBefore = (field) => {
        let before = '';
        for (let node = field.previousSibling; node && before.length < LongestText;
             node = node.previousSibling) {
            if (node.nodeType === Node.TEXT_NODE) {
                before = node.data + before;
                continue;
            }
            if (node.nodeType !== Node.ELEMENT_NODE)
                continue;
            if (node.matches('br, hr')) {
                if (before.trim())
                    break;
                continue;
            }
            if (holdsControl(node, field))
                break;
            if (Inline.has(node.tagName.toUpperCase())) {
                before = plainText(node) + ' ' + before;
                continue;
            }
            if (!before.trim())
                before = plainText(node);
            break;
        }
        before = squeeze(before);
        const cell = field.parentNode;
        if (!before && cell instanceof HTMLTableCellElement) {
            const previous = cell.previousElementSibling;
            if (previous instanceof HTMLTableCellElement && !holdsControl(previous, field))
                before = plainText(previous);
        }
        return before;
    };
    // Each label element under the control it labels, found once: asking each field for its labels
    // searches the whole document every time.
    let labelsByControl = null;
    const labelElementsOf = (field) => {
        if (!labelsByControl) {
            labelsByControl = new Map();
            for (const label of tagsOf.call(document, 'LABEL')) {
                const control = label.control;
                if (control)
                    labelsByControl.set(control, (labelsByControl.get(control) || []).concat(label));
            }
        }
        return labelsByControl.get(field) || [];
    };
    const labelsOf = (field) => {
        const texts = [];
        const labels = labelElementsOf(field);
        for (const label of labels)
            if (!label.contains(field))
                texts.push(plainText(label));
        for (const label of labels)
            if (label.contains(field))
                texts.push(plainText(label));
        texts.push(squeeze(text(field.getAttribute('aria-label'))));
        for (const id of text(field.getAttribute('aria-labelledby')).split(/\s+/)) {
            const labelling = id ? document.getElementById(id) : null;
            if (labelling)
                texts.push(plainText(labelling));
        }
        if (!(field instanceof HTMLSelectElement))
            texts.push(squeeze(text(field.placeholder)));
        texts.push(textBefore(field));
        return texts.filter((t) => t !== '');
    };
    // Whether a name rule decides the field by its name, as the program will find: then its labels are
    // not needed. A name the program cannot read back as itself (see ExtractFieldCandidates) decides
    // nothing.
    const lowerAscii = (t) => t.replace(/[A-Z]/g, (c) => c.toLowerCase());
    const holdsAll = (t, fragments) => fragments.every((f) => t.includes(f));
    const holdsAny = (t, fragments) => fragments.some((f) => t.includes(f));
    const anyOf = (texts) => new RegExp(texts.map((t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|'));
    // No row holds without the first of its fragments, so one expression passes over most names at once.
    const someFirstFragment = anyOf(nameRules.rows.map(([all]) => all[0]));
    const phrasesWhere = (whole) =>
        nameRules.phrases.filter(([isWhole]) => isWhole === whole).flatMap(([, phrases]) => phrases);
    const somePhrase = anyOf(phrasesWhere(false));
    const wholePhrases = new Set(phrasesWhere(true));
    const decidedByName = (name) => {
        if (!name || /^[\x00-\x20]|[\x00-\x20]$|;|TagName :/.test(name))
            return false;
        const lowered = lowerAscii(name);
        const rowHolds = ([all, any, none]) =>
            holdsAll(lowered, all) && (!any.length || holdsAny(lowered, any)) && !holdsAny(lowered, none);
        if (someFirstFragment.test(lowered) && nameRules.rows.some(rowHolds))
            return true;
        const folded = lowered.replace(/[^a-z0-9]/g, '');
        return wholePhrases.has(folded) || somePhrase.test(folded);
    };

    // A form that Fill wrote into, sent by the person: the submit comes right after a click or key of
    // their own (not one a script made) inside that form, while the page has their activation. A search,
    // a log-in or a form the page sends by itself is none of these. The program hears of it through the
    // console, as the token it gave, which the page's own scripts never see.
    const filledForms = new WeakSet();
    let lastInput = {target: null, time: -Infinity};
    for (const type of ['click', 'keydown'])
        document.addEventListener(type, (e) => {
            if (e.isTrusted)
                lastInput = {target: e.target, time: performance.now()};
        }, true);
    const PersonsInputMs = 2000;
    document.addEventListener('submit', (e) => {
        const form = e.target;
        const byPerson = e.isTrusted && lastInput.target instanceof Node && form instanceof HTMLFormElement &&
                         form.contains(lastInput.target) && performance.now() - lastInput.time < PersonsInputMs &&
                         (!navigator.userActivation || navigator.userActivation.isActive);
        if (byPerson && filledForms.has(form))
            console.debug(submittedToken);
    }, true);

// Answers null when the document is not HTML, else the JSON text of {origin, url, groups, rows}: a row
// [name, id, tag, toString, innerText, innerHTML] for each form element in form order, each part cut to
// LongestPart; a failure ends the listing, keeping what was read. One text crosses over to the program far
// faster than as many values as the page has elements.
// With onlyLabelled set, a value without the text "Name :" in some letter case comes back empty.
// With withFields set, the fields outside any form are listed too, and each row also holds the element's
// kind (see kindOf), autocomplete attribute, the texts that label it (with withLabels set, when no name
// rule decides it by its name), its input type, whether a person sees it, and its group: an index into
// groups, which hold what each form says of itself.
const listFormElements = ([onlyLabelled, withFields, withLabels]) => {
    labelsByControl = null;
    const part = (v) => {
        const t = cut(text(v));
        return !onlyLabelled || /name :/i.test(t) ? t : '';
    };
    // innerText needs the page's layout. Its letters all come from the element's text nodes, so when those
    // hold no "name" the label cannot be in it and the layout is not asked for; a text longer than the
    // listing keeps is taken as it stands.
    const renderedText = (el, all) => {
        if (onlyLabelled && !/name/i.test(all))
            return '';
        return part(all.length > LongestPart ? all : el.innerText);
    };
    // The markup of a control whose text alone is longer than the listing keeps is not made: its text
    // stands in for it.
    const markup = (el, all) => part(all.length > LongestPart ? all : el.innerHTML);
    // A search box (the page's own search, beside the form to fill) is known by its name alone.
    const searchAreas = Array.from(document.querySelectorAll('[role=search]'));
    const isSearchBox = (el) => (el instanceof HTMLInputElement && inputTypeOf.call(el) === 'search') ||
                                searchAreas.some((area) => area.contains(el));
    const isVisible = visibilityChecker();
    const [groupOf, groups] = groupsOf();
    const fieldParts = (el) => {
        const kind = kindOf(el);
        const type = el instanceof HTMLInputElement ? inputTypeOf.call(el) : '';
        const group = groupOf(el);
        if (!kind || isSearchBox(el))
            return [kind, '', [], type, false, group];
        const visible = isVisible(el);
        let labels = [];
        try {
            labels = visible && withLabels && !decidedByName(nameOf(el)) ? labelsOf(el) : [];
        } catch (error) {
        }
        return [kind, cut(text(el.getAttribute('autocomplete'))), labels, type, visible, group];
    };
    if (!isHtml())
        return null;
    const rows = [];
    try {
        for (const el of fillElements(withFields)) {
            const all = text(el.textContent);
            const row = [cut(nameOf(el)), part(el.id), part(el.tagName), part(el.toString()),
                         renderedText(el, all), markup(el, all)];
            rows.push(withFields ? row.concat(fieldParts(el)) : row);
        }
    } catch (error) {
    }
    return JSON.stringify({origin: location.origin, url: location.href, groups: groups, rows: rows});
};

// Given [[name, value], ...] answers one flag per pair, "1" or "0" in one text: whether that pass set at
// least one element. Each pass walks the form elements in form order and writes the value into those
// bearing exactly the name (see writeField); a failure ends that pass only. Writing values renames nothing,
// so the names are read once: a failure while reading them ends every pass at that element, as it would
// have ended each one.
const setFormFieldValues = (pairs) => {
    const results = pairs.map(() => '0');
    if (!isHtml() || tagsOf.call(document, 'FORM').length === 0)
        return results.join('');
    const elements = [];
    const byName = new Map();
    try {
        const forms = formsOf.call(document);
        for (let f = 0; f < forms.length; ++f) {
            const inForm = elementsOf.call(forms[f]);
            for (let e = 0; e < inForm.length; ++e) {
                const el = inForm[e];
                const name = nameOf(el);
                if (!byName.has(name))
                    byName.set(name, []);
                byName.get(name).push(elements.length);
                elements.push(el);
            }
        }
    } catch (error) {
    }
    for (let p = 0; p < pairs.length; ++p) {
        const [name, value] = pairs[p];
        try {
            for (const index of byName.get(name) || [])
                if (writeField(elements[index], value))
                    results[p] = '1';
        } catch (error) {
        }
    }
    return results.join('');
};

// Given [[index, name, value, isPassword], ...], the index counting the elements as the listing with fields
// does, writes each value into the element at its index when the document is still the one listed (origin),
// the element still bears the name, a person still sees it, and the value goes where it belongs: a password
// into a password box only, anything else never into one. Answers how many elements took a value.
let lastFilled = null;
const fillFormFields = ([writes, origin]) => {
    if (!isHtml() || location.origin !== origin)
        return 0;
    const elements = fillElements(true);
    const isVisible = visibilityChecker();
    const isPasswordBox = (el) => el instanceof HTMLInputElement && inputTypeOf.call(el) === 'password';
    // Every check is made before the first write: a write changes the page, and a check after it would
    // have the engine lay the page out again for every field.
    const checked = writes.map(([index, name, , isPassword]) => {
        const el = elements[index];
        try {
            return el && nameOf(el) === name && isPasswordBox(el) === isPassword && isVisible(el) ? el : null;
        } catch (error) {
            return null;
        }
    });
    const filled = new Set();
    writes.forEach(([index, , value], w) => {
        try {
            if (checked[w] && writeField(checked[w], value)) {
                filled.add(index);
                lastFilled = checked[w];
                if (checked[w].form)
                    filledForms.add(checked[w].form);
            }
        } catch (error) {
        }
    });
    return filled.size;
};

// Puts the focus where the person goes on after a Fill: the first visible box of the filled form that is
// still empty, else the form's send button. Answers whether anything took the focus.
const focusFilledForm = () => {
    if (!lastFilled || !lastFilled.isConnected)
        return false;
    const form = lastFilled.form;
    const isVisible = visibilityChecker();
    const fields = form ? Array.from(elementsOf.call(form)) : [lastFilled];
    const empty = fields.find((el) => kindOf(el) !== '' && !el.value && isVisible(el));
    const send = form && fields.find((el) => (el instanceof HTMLButtonElement && el.type === 'submit') ||
                                             (el instanceof HTMLInputElement &&
                                              ['submit', 'image'].includes(inputTypeOf.call(el))));
    const target = empty || (send && isVisible(send) ? send : null);
    if (!target)
        return false;
    target.focus();
    return document.activeElement === target;
};

Object.defineProperty(window, 'QuillonForms', {
    value: Object.freeze({list: listFormElements, setByName: setFormFieldValues, fill: fillFormFields,
                          focusFilled: focusFilledForm})
});
})
