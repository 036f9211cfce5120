// The form operations of the browser pane. Every top-level document gets this library when it is made, in a
// script world of the program's own, out of reach of the page's scripts: QuillonForms.list(options),
// .setByName(pairs) and .fill([writes, origin]). The program calls this function with a token of its own;
// values reach the page as JSON data, never as script text.
//
// The listing and the fill reach the documents of the page's frames that are of its own site, as a person
// sees them inside the page; the elements of a frame belong to that frame's window, so kinds are told by
// tag names, never by instanceof.
//
// The document and form properties are read through the prototypes' own getters: a page element named
// "forms" or "elements" would otherwise stand in for them.
(function (submittedToken) {
'use strict';
    const descriptor = (proto, name) => Object.getOwnPropertyDescriptor(proto, name);
    const getter = (proto, name) => descriptor(proto, name).get;
    const formsOf = getter(Document.prototype, 'forms');
    const elementsOf = getter(HTMLFormElement.prototype, 'elements');
    const contentTypeOf = getter(Document.prototype, 'contentType');
    const tagsOf = Document.prototype.getElementsByTagName;
    const isHtmlDocument = (doc) => ['text/html', 'application/xhtml+xml'].includes(contentTypeOf.call(doc));
    const isHtml = () => isHtmlDocument(document);
    const text = (v) => (v === undefined || v === null) ? '' : String(v);
    const nameOf = (element) => text(element.name);
    const tagOf = (node) => node && node.nodeType === 1 ? text(node.tagName).toUpperCase() : '';

    // What the fill may change: 'text' for boxes that take text, 'list' for list boxes, '' for the rest
    // (hidden fields, buttons, file boxes, check boxes, radio buttons, disabled or read-only fields).
    const TextTypes = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);
    const inputTypeOf = getter(HTMLInputElement.prototype, 'type');
    const kindOf = (el) => {
        if (el.matches(':disabled'))
            return '';
        const tag = tagOf(el);
        if (tag === 'INPUT')
            return !el.readOnly && TextTypes.has(inputTypeOf.call(el)) ? 'text' : '';
        if (tag === 'TEXTAREA')
            return el.readOnly ? '' : 'text';
        return tag === 'SELECT' ? 'list' : '';
    };

    // Values go in through the prototypes' own setters, whatever the page has defined on its elements or
    // prototypes, and the page hears of each as of a person's typing.
    const inputValue = descriptor(HTMLInputElement.prototype, 'value');
    const textAreaValue = descriptor(HTMLTextAreaElement.prototype, 'value');
    const optionsOf = getter(HTMLSelectElement.prototype, 'options');
    const selectedIndex = descriptor(HTMLSelectElement.prototype, 'selectedIndex');
    const optionValueOf = getter(HTMLOptionElement.prototype, 'value');
    const optionTextOf = getter(HTMLOptionElement.prototype, 'text');
    // Letter case, accents and surrounding blanks aside: "Québec" is "quebec".
    const folded = (t) => t.trim().normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
    // The first option whose value or text is the value, else one of its other spellings, in their order.
    const optionIndexFor = (select, value, alternatives) => {
        const options = optionsOf.call(select);
        for (const wanted of [value].concat(alternatives || []).map(folded))
            for (let i = 0; i < options.length; ++i)
                if (folded(optionValueOf.call(options[i])) === wanted ||
                    folded(optionTextOf.call(options[i])) === wanted)
                    return i;
        return -1;
    };
    const tell = (el) => {
        el.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
        el.dispatchEvent(new Event('change', {bubbles: true}));
    };
    // True when the element took the value. A list box takes only one of its own options; a box that
    // refuses the text (a number box given letters) gets its old value back.
    const writeField = (el, value, alternatives) => {
        const kind = kindOf(el);
        if (kind === 'list') {
            const index = optionIndexFor(el, value, alternatives);
            if (index < 0)
                return false;
            selectedIndex.set.call(el, index);
        } else if (kind === 'text' && tagOf(el) === 'TEXTAREA') {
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

    // A field Fill wrote is tinted, as browsers tint what their autofill wrote, until the person edits it:
    // their first input or change of their own gives the field its own colours back.
    const Tint = [['background-color', 'rgb(255, 248, 196)'], ['color', 'rgb(0, 0, 0)']];
    const tinted = new WeakSet();
    const tint = (el) => {
        if (tinted.has(el))
            return;
        tinted.add(el);
        const style = el.style;
        const saved = Tint.map(([property]) =>
            [property, style.getPropertyValue(property), style.getPropertyPriority(property)]);
        for (const [property, value] of Tint)
            style.setProperty(property, value, 'important');
        const untint = (e) => {
            if (!e.isTrusted)
                return;
            for (const type of ['input', 'change'])
                el.removeEventListener(type, untint, true);
            for (const [property, value, priority] of saved)
                if (value)
                    style.setProperty(property, value, priority);
                else
                    style.removeProperty(property);
            tinted.delete(el);
        };
        for (const type of ['input', 'change'])
            el.addEventListener(type, untint, true);
    };

    // A page can hold any number of elements and any amount of text; the listing takes at most this much, so
    // a Fill costs time in proportion to what a person could fill, never to the page's size.
    const MostElements = 2000;
    const LongestPart = 2000;
    const cut = (t) => t.length > LongestPart ? t.slice(0, LongestPart) : t;

    // The top document, then the documents of its frames that it can reach (those of its own site), in
    // document order, frames inside frames after them; at most MostDocuments. The frames of other sites,
    // which no script of this page can reach, are answered beside them.
    const MostDocuments = 20;
    const framesOf = (doc) => Array.from(doc.querySelectorAll('iframe, frame'));
    const reachableDocuments = () => {
        const documents = [document];
        const foreign = [];
        for (let d = 0; d < documents.length; ++d) {
            try {
                for (const frame of framesOf(documents[d])) {
                    let inner = null;
                    try {
                        inner = frame.contentDocument;
                    } catch (error) {
                    }
                    if (inner && isHtmlDocument(inner)) {
                        if (documents.length < MostDocuments)
                            documents.push(inner);
                    } else if (!inner) {
                        foreign.push(frame);
                    }
                }
            } catch (error) {
            }
        }
        return [documents, foreign];
    };

    // Every element of every form of the documents in form order; a failure ends the list there. With
    // formless set, the text boxes and list boxes outside any form of each document follow its forms' in
    // document order (pages that build their form by script often have no form element).
    const fillElements = (formless, documents) => {
        const elements = [];
        for (const doc of documents) {
            try {
                const forms = formsOf.call(doc);
                for (let f = 0; f < forms.length && elements.length < MostElements; ++f) {
                    const inForm = elementsOf.call(forms[f]);
                    for (let e = 0; e < inForm.length && elements.length < MostElements; ++e)
                        elements.push(inForm[e]);
                }
                if (formless)
                    for (const el of doc.querySelectorAll('input, select, textarea')) {
                        if (elements.length >= MostElements)
                            break;
                        if (el.form === null)
                            elements.push(el);
                    }
            } catch (error) {
                break;
            }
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
    const documentVisibilityChecker = (doc) => {
        const view = doc.defaultView;
        const styles = new Map();
        const styleOf = (node) => {
            if (!styles.has(node))
                styles.set(node, view.getComputedStyle(node));
            return styles.get(node);
        };
        const root = doc.documentElement;
        const pageRight = Math.max(root.scrollWidth, view.innerWidth);
        const pageBottom = Math.max(root.scrollHeight, view.innerHeight);
        return (el) => {
            if (el.closest('[inert], [aria-hidden="true" i], [hidden]'))
                return false;
            const closed = el.closest('details:not([open])');
            if (closed && !el.closest('summary'))
                return false;
            const box = el.getBoundingClientRect();
            if (box.width < SmallestSide || box.height < SmallestSide)
                return false;
            const left = box.left + view.scrollX;
            const top = box.top + view.scrollY;
            if (left + box.width <= 0 || top + box.height <= 0 || left >= pageRight || top >= pageBottom)
                return false;
            if (styleOf(el).visibility !== 'visible')
                return false;
            for (let node = el; node && node.nodeType === 1; node = node.parentElement) {
                const style = styleOf(node);
                if (parseFloat(style.opacity) < 0.1 || style.contentVisibility === 'hidden' || clipsAway(style))
                    return false;
                if (node !== el && node !== root && node !== doc.body && style.overflow !== 'visible' &&
                    !overlap(box, node.getBoundingClientRect()))
                    return false;
            }
            return true;
        };
    };
    // An element of a frame is seen when it is seen in its frame and the frame is seen in its page.
    const visibilityChecker = () => {
        const checkers = new Map();
        const isVisible = (el) => {
            const doc = el.ownerDocument;
            if (!checkers.has(doc))
                checkers.set(doc, documentVisibilityChecker(doc));
            if (!checkers.get(doc)(el))
                return false;
            const frame = doc === document ? null : doc.defaultView.frameElement;
            return doc === document || (frame !== null && isVisible(frame));
        };
        return isVisible;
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
        const walker = node.ownerDocument.createTreeWalker(node, NodeFilter.SHOW_TEXT);
        for (let t = walker.nextNode(); t && out.length < most; t = walker.nextNode())
            out += t.data.slice(0, most - out.length);
        return out;
    };
    const groupHints = (group) => {
        const words = [group.id, group.getAttribute('name'), group.getAttribute('class'),
                       group.getAttribute('action'), group.getAttribute('aria-label'), group.getAttribute('role')];
        for (const button of group.querySelectorAll('button, input[type=submit], input[type=image]'))
            words.push(tagOf(button) === 'INPUT' ? cut(text(button.value)) : textStart(button, 100));
        words.push(textStart(group, LongestHint));
        return words.map((w) => cut(text(w))).join(' ').replace(/\s+/g, ' ').trim().slice(0, 2 * LongestHint);
    };
    const groupsOf = () => {
        const indexes = new Map();
        const hints = [];
        const groupOf = (el) => {
            const doc = el.ownerDocument;
            const group = el.form || el.closest(Containers) || doc.body || doc.documentElement;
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
        (tagOf(node) === 'LABEL' && node.control !== null && node.control !== field);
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
        const isCell = (node) => ['TD', 'TH'].includes(tagOf(node));
        if (!before && isCell(cell)) {
            const previous = cell.previousElementSibling;
            if (isCell(previous) && !holdsControl(previous, field))
                before = plainText(previous);
        }
        return before;
    };
    // Each label element under the control it labels, found once: asking each field for its labels
    // searches the whole document every time.
    let labelsByControl = null;
    const labelledDocuments = new Set();
    const labelElementsOf = (field) => {
        if (!labelsByControl)
            labelsByControl = new Map();
        const doc = field.ownerDocument;
        if (!labelledDocuments.has(doc)) {
            labelledDocuments.add(doc);
            for (const label of tagsOf.call(doc, 'LABEL')) {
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
            const labelling = id ? field.ownerDocument.getElementById(id) : null;
            if (labelling)
                texts.push(plainText(labelling));
        }
        if (tagOf(field) !== 'SELECT')
            texts.push(squeeze(text(field.getAttribute('placeholder'))));
        texts.push(textBefore(field));
        return texts.filter((t) => t !== '');
    };
    // The language the page says a field is in: the nearest lang attribute, in its frame or around the
    // frame; its primary subtag in small letters.
    const languageOf = (el) => {
        for (let node = el; node; node = node.ownerDocument.defaultView.frameElement) {
            const holder = node.closest('[lang]');
            const lang = holder ? text(holder.getAttribute('lang')).trim() : '';
            if (lang)
                return lang.split('-')[0].toLowerCase();
            if (node.ownerDocument === document)
                break;
        }
        return '';
    };
    // Whether a field still waits for the person: an empty box (or one holding only "http://"), a list at an
    // option without a value ("Please select").
    const isEmptyField = (el) => {
        if (tagOf(el) === 'SELECT') {
            const index = selectedIndex.get.call(el);
            return index < 0 || optionValueOf.call(optionsOf.call(el)[index]) === '';
        }
        const value = tagOf(el) === 'TEXTAREA' ? textAreaValue.get.call(el) : inputValue.get.call(el);
        return /^\s*(https?:\/\/)?\s*$/i.test(value);
    };
    const maxLengthOf = (el) => {
        const limit = parseInt(text(el.getAttribute('maxlength')), 10);
        return Number.isInteger(limit) && limit >= 0 ? limit : -1;
    };
    // The frames of other sites a person sees, large enough to hold a form, by host.
    const SmallestFrame = [120, 60];
    const foreignHosts = (frames, isVisible) => {
        const hosts = [];
        for (const frame of frames) {
            try {
                const box = frame.getBoundingClientRect();
                if (box.width < SmallestFrame[0] || box.height < SmallestFrame[1] || !isVisible(frame))
                    continue;
                const address = new URL(text(frame.getAttribute('src')), frame.ownerDocument.baseURI);
                if (['http:', 'https:'].includes(address.protocol) && !hosts.includes(address.hostname))
                    hosts.push(address.hostname);
            } catch (error) {
            }
        }
        return hosts.slice(0, 5);
    };

    // A form that Fill wrote into, sent by the person: the submit comes right after a click or key of
    // their own (not one a script made) inside that form, while the page has their activation. A search,
    // a log-in or a form the page sends by itself is none of these. The program hears of it through the
    // console, as the token it gave, which the page's own scripts never see; any other submit is heard as
    // the token with "-other". Whether the form then went out, the program learns from the engine.
    // A frame's document is watched from the first Fill that writes into it.
    const filledForms = new WeakSet();
    const watched = new WeakSet();
    let lastInput = {target: null, time: -Infinity};
    const PersonsInputMs = 2000;
    const watch = (doc) => {
        if (watched.has(doc))
            return;
        watched.add(doc);
        for (const type of ['click', 'keydown'])
            doc.addEventListener(type, (e) => {
                if (e.isTrusted)
                    lastInput = {target: e.target, time: performance.now()};
            }, true);
        doc.addEventListener('submit', (e) => {
            const form = e.target;
            const activation = doc.defaultView.navigator.userActivation;
            const byPerson = e.isTrusted && lastInput.target && typeof lastInput.target.nodeType === 'number' &&
                             tagOf(form) === 'FORM' && form.contains(lastInput.target) &&
                             performance.now() - lastInput.time < PersonsInputMs &&
                             (!activation || activation.isActive);
            console.debug(byPerson && filledForms.has(form) ? submittedToken : submittedToken + '-other');
        }, true);
    };
    watch(document);

// Answers null when the document is not HTML, else the JSON text of {origin, url, groups, rows, frames}: a
// row [name, id, tag, toString, innerText, innerHTML] for each form element of the top document in form
// order, each part cut to LongestPart; a failure ends the listing, keeping what was read. One text crosses
// over to the program far faster than as many values as the page has elements.
// With nameLabel given (the label the program reads a name after, "Name :"), a value without that text in
// some letter case comes back empty.
// With withFields set, the fields outside any form are listed too, then those of the frames of the page's
// own site (see reachableDocuments), and each row also holds the element's kind (see kindOf), autocomplete
// attribute, the texts that label it (with withLabels set), its input type, whether a person sees it, its
// group (an index into groups, which hold what each form says of itself), its maxlength (-1 for none),
// whether it still waits for the person (see isEmptyField) and its language (see languageOf); frames then
// names the hosts of the frames of other sites a person sees.
const listFormElements = ([nameLabel, withFields, withLabels]) => {
    labelsByControl = null;
    labelledDocuments.clear();
    const onlyLabelled = typeof nameLabel === 'string' && nameLabel !== '';
    const asPattern = (t) => new RegExp(t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'i');
    const labelled = onlyLabelled ? asPattern(nameLabel) : null;
    // The label's first word: the letters a rendered text must take from the element's text nodes.
    const labelWord = onlyLabelled ? asPattern(nameLabel.trim().split(/\s+/)[0]) : null;
    const part = (v) => {
        const t = cut(text(v));
        return !onlyLabelled || labelled.test(t) ? t : '';
    };
    // innerText needs the page's layout. Its letters all come from the element's text nodes, so when those
    // hold not even the label's first word the label cannot be in it and the layout is not asked for; a
    // text longer than the listing keeps is taken as it stands.
    const renderedText = (el, all) => {
        if (onlyLabelled && !labelWord.test(all))
            return '';
        return part(all.length > LongestPart ? all : el.innerText);
    };
    // The markup of a control whose text alone is longer than the listing keeps is not made: its text
    // stands in for it.
    const markup = (el, all) => part(all.length > LongestPart ? all : el.innerHTML);
    // A search box (the page's own search, beside the form to fill) is known by its name alone.
    if (!isHtml())
        return null;
    const [documents, foreignFrames] = withFields ? reachableDocuments() : [[document], []];
    const searchAreas = documents.flatMap((doc) => Array.from(doc.querySelectorAll('[role=search]')));
    const isSearchBox = (el) => (tagOf(el) === 'INPUT' && inputTypeOf.call(el) === 'search') ||
                                searchAreas.some((area) => area.contains(el));
    const isVisible = visibilityChecker();
    const [groupOf, groups] = groupsOf();
    const fieldParts = (el) => {
        const kind = kindOf(el);
        const type = tagOf(el) === 'INPUT' ? inputTypeOf.call(el) : '';
        const group = groupOf(el);
        const language = languageOf(el);
        if (!kind || isSearchBox(el))
            return [kind, '', [], type, false, group, -1, false, language];
        const visible = isVisible(el);
        let labels = [];
        try {
            labels = visible && withLabels ? labelsOf(el) : [];
        } catch (error) {
        }
        return [kind, cut(text(el.getAttribute('autocomplete'))), labels, type, visible, group, maxLengthOf(el),
                isEmptyField(el), language];
    };
    const rows = [];
    try {
        for (const el of fillElements(withFields, documents)) {
            const all = text(el.textContent);
            const row = [cut(nameOf(el)), part(el.id), part(el.tagName), part(el.toString()),
                         renderedText(el, all), markup(el, all)];
            rows.push(withFields ? row.concat(fieldParts(el)) : row);
        }
    } catch (error) {
    }
    return JSON.stringify({origin: location.origin, url: location.href, groups: groups, rows: rows,
                           frames: foreignHosts(foreignFrames, isVisible)});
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

let lastFilled = null;
// Given [[index, name, value, isPassword, alternatives], ...], the index counting the elements as the
// listing with fields does, writes each value into the element at its index when the document is still the
// one listed (origin), the element still bears the name, a person still sees it, and the value goes where it
// belongs: a password into a password box only, anything else never into one. A list box may take one of
// the alternatives instead. Each element written is tinted until the person edits it. Answers how many
// elements took a value.
const fillFormFields = ([writes, origin]) => {
    if (!isHtml() || location.origin !== origin)
        return 0;
    const elements = fillElements(true, reachableDocuments()[0]);
    const isVisible = visibilityChecker();
    const isPasswordBox = (el) => tagOf(el) === 'INPUT' && inputTypeOf.call(el) === 'password';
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
    writes.forEach(([index, , value, , alternatives], w) => {
        try {
            if (checked[w] && writeField(checked[w], value, alternatives)) {
                filled.add(index);
                tint(checked[w]);
                lastFilled = checked[w];
                if (checked[w].form) {
                    filledForms.add(checked[w].form);
                    watch(checked[w].ownerDocument);
                }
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
