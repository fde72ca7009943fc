// The phone's page: claims the session with the QR code's token or the typed
// code, sends a playlist (an Xtream login, an M3U link or an M3U file) and
// follows what the television does with it. Every outside value is written
// with textContent; the session id and the token live in memory only.
// The number the television asks for before it sends a backup: FNV-1a over
// the request id's UTF-16 code units, unsigned, modulo 10,000, four digits.
function torvelExportCheckNumber(id) {
  'use strict';
  var hash = 0x811c9dc5;
  for (var i = 0; i < id.length; i++) {
    hash = Math.imul(hash ^ id.charCodeAt(i), 0x01000193) >>> 0;
  }
  var number = String(hash % 10000);
  while (number.length < 4) number = '0' + number;
  return number;
}

(function () {
  'use strict';

  var TEXTS = {
    en: {
      connecting: 'Connecting to the TV…',
      codeTitle: 'Type the code shown on the TV',
      codeHelp: 'Six digits, under the address on the TV screen.',
      codeLabel: 'Code',
      connect: 'Connect',
      badCode: 'That code is not right. Check the TV and type it again.',
      inUse: 'Another phone is already connected to this TV.',
      blocked: 'Too many wrong codes. Try again later.',
      slowDown: 'Too many tries. Wait a moment and try again.',
      network: 'The TV did not answer. Check that the phone is on the same Wi-Fi.',
      formTitle: 'Send a playlist to {device}',
      endsIn: 'Ends in {time}',
      tabXtream: 'Xtream login', tabM3u: 'M3U link', tabFile: 'M3U file',
      server: 'Server', username: 'Username', password: 'Password', m3u: 'Playlist link',
      file: 'Playlist file', epg: 'TV guide link (optional)', name: 'Name (optional)',
      send: 'Send to the TV',
      issue: {
        required: 'Fill this in.', invalid: 'This is not valid.', tooLong: 'This is too long.',
        notHttp: 'Use an address starting with http:// or https://.', noHost: 'The address has no server name.',
        hasSpaces: 'Remove the spaces.', controlChars: 'Remove the hidden characters.',
        badPort: 'The port number is not valid.', userInfo: 'Put the login in the fields, not in the address.'
      },
      error: {
        pending: 'The TV is still looking at your last request.',
        too_many: 'This session has taken all its requests. Get a new code on the TV.',
        too_large: 'The file is too big for the TV.',
        other: 'Something went wrong. Try again.'
      },
      waitingTitle: 'Approve it on the TV',
      waitingText: 'The TV shows what you sent. Choose Add there.',
      testingTitle: 'The TV is checking it…',
      testingText: 'This takes a few seconds.',
      addedTitle: 'Added to the TV',
      updatedTitle: 'Login updated on the TV',
      addedText: 'The playlist is on the TV now. It updates in the background.',
      validUntil: 'Account valid until {date}',
      duplicate: 'This login is already on the TV: adding it updates it.',
      rejectedTitle: 'Rejected on the TV',
      rejectedText: 'Change it and send it again.',
      timeoutTitle: 'Nobody answered on the TV',
      timeoutText: 'The request was rejected. Send it again.',
      failedTitle: 'The TV could not add it',
      failed: {
        auth: 'The server refused this login. Fix it and send it again.',
        expired_account: 'This account has expired or is disabled. Check it with your provider.',
        unreachable: 'The server did not answer. Check the address and send it again.',
        not_m3u: 'That link is not an M3U playlist. Check it.',
        other: 'The TV could not save it. Send it again.'
      },
      again: 'Send another',
      backupTitle: 'Backup session',
      backupText: 'Move backups from Backup and restore on the TV.',
      endedTitle: 'This session has ended',
      endedText: 'Get a new code on the TV and scan it again.'
    },
    fr: {
      connecting: 'Connexion à la TV…',
      codeTitle: 'Saisissez le code affiché sur la TV',
      codeHelp: 'Six chiffres, sous l’adresse sur l’écran de la TV.',
      codeLabel: 'Code',
      connect: 'Se connecter',
      badCode: 'Ce code n’est pas le bon. Vérifiez la TV et saisissez-le à nouveau.',
      inUse: 'Un autre téléphone est déjà connecté à cette TV.',
      blocked: 'Trop de codes erronés. Réessayez plus tard.',
      slowDown: 'Trop d’essais. Patientez un instant et réessayez.',
      network: 'La TV n’a pas répondu. Vérifiez que le téléphone est sur le même Wi-Fi.',
      formTitle: 'Envoyer une playlist à {device}',
      endsIn: 'Fin dans {time}',
      tabXtream: 'Identifiants Xtream', tabM3u: 'Lien M3U', tabFile: 'Fichier M3U',
      server: 'Serveur', username: 'Nom d’utilisateur', password: 'Mot de passe', m3u: 'Lien de la playlist',
      file: 'Fichier de playlist', epg: 'Lien du guide TV (facultatif)', name: 'Nom (facultatif)',
      send: 'Envoyer à la TV',
      issue: {
        required: 'Remplissez ce champ.', invalid: 'Ce n’est pas valide.', tooLong: 'C’est trop long.',
        notHttp: 'Utilisez une adresse commençant par http:// ou https://.', noHost: 'L’adresse n’a pas de nom de serveur.',
        hasSpaces: 'Retirez les espaces.', controlChars: 'Retirez les caractères cachés.',
        badPort: 'Le numéro de port n’est pas valide.', userInfo: 'Mettez les identifiants dans les champs, pas dans l’adresse.'
      },
      error: {
        pending: 'La TV examine encore votre dernière demande.',
        too_many: 'Cette session a reçu toutes ses demandes. Obtenez un nouveau code sur la TV.',
        too_large: 'Le fichier est trop gros pour la TV.',
        other: 'Un problème est survenu. Réessayez.'
      },
      waitingTitle: 'Validez sur la TV',
      waitingText: 'La TV affiche ce que vous avez envoyé. Choisissez Ajouter.',
      testingTitle: 'La TV vérifie…',
      testingText: 'Cela prend quelques secondes.',
      addedTitle: 'Ajoutée à la TV',
      updatedTitle: 'Identifiants mis à jour sur la TV',
      addedText: 'La playlist est maintenant sur la TV. Elle se met à jour en arrière-plan.',
      validUntil: 'Compte valable jusqu’au {date}',
      duplicate: 'Ces identifiants sont déjà sur la TV : les ajouter les met à jour.',
      rejectedTitle: 'Refusée sur la TV',
      rejectedText: 'Modifiez-la et renvoyez-la.',
      timeoutTitle: 'Personne n’a répondu sur la TV',
      timeoutText: 'La demande a été refusée. Renvoyez-la.',
      failedTitle: 'La TV n’a pas pu l’ajouter',
      failed: {
        auth: 'Le serveur a refusé ces identifiants. Corrigez-les et renvoyez-les.',
        expired_account: 'Ce compte a expiré ou est désactivé. Vérifiez-le auprès de votre fournisseur.',
        unreachable: 'Le serveur n’a pas répondu. Vérifiez l’adresse et renvoyez-la.',
        not_m3u: 'Ce lien n’est pas une playlist M3U. Vérifiez-le.',
        other: 'La TV n’a pas pu l’enregistrer. Renvoyez-la.'
      },
      again: 'En envoyer une autre',
      backupTitle: 'Session de sauvegarde',
      backupText: 'Déplacez les sauvegardes depuis Sauvegarde et restauration sur la TV.',
      endedTitle: 'Cette session est terminée',
      endedText: 'Obtenez un nouveau code sur la TV et scannez-le à nouveau.'
    },
    ar: {
      connecting: 'جارٍ الاتصال بالتلفزيون…',
      codeTitle: 'اكتب الرمز الظاهر على التلفزيون',
      codeHelp: 'ستة أرقام، تحت العنوان على شاشة التلفزيون.',
      codeLabel: 'الرمز',
      connect: 'اتصال',
      badCode: 'هذا الرمز غير صحيح. تحقق من التلفزيون واكتبه مجددًا.',
      inUse: 'هاتف آخر متصل بالفعل بهذا التلفزيون.',
      blocked: 'رموز خاطئة كثيرة جدًا. حاول لاحقًا.',
      slowDown: 'محاولات كثيرة جدًا. انتظر قليلًا وحاول مجددًا.',
      network: 'لم يستجب التلفزيون. تأكد أن الهاتف على شبكة Wi-Fi نفسها.',
      formTitle: 'أرسل قائمة تشغيل إلى {device}',
      endsIn: 'ينتهي خلال {time}',
      tabXtream: 'تسجيل دخول Xtream', tabM3u: 'رابط M3U', tabFile: 'ملف M3U',
      server: 'الخادم', username: 'اسم المستخدم', password: 'كلمة المرور', m3u: 'رابط قائمة التشغيل',
      file: 'ملف قائمة التشغيل', epg: 'رابط دليل البرامج (اختياري)', name: 'الاسم (اختياري)',
      send: 'إرسال إلى التلفزيون',
      issue: {
        required: 'املأ هذا الحقل.', invalid: 'هذا غير صالح.', tooLong: 'هذا طويل جدًا.',
        notHttp: 'استخدم عنوانًا يبدأ بـ http:// أو https://.', noHost: 'العنوان لا يحتوي على اسم خادم.',
        hasSpaces: 'أزل المسافات.', controlChars: 'أزل الأحرف المخفية.',
        badPort: 'رقم المنفذ غير صالح.', userInfo: 'ضع بيانات الدخول في الحقول، لا في العنوان.'
      },
      error: {
        pending: 'ما زال التلفزيون يراجع طلبك الأخير.',
        too_many: 'استنفدت هذه الجلسة طلباتها. احصل على رمز جديد من التلفزيون.',
        too_large: 'الملف كبير جدًا بالنسبة للتلفزيون.',
        other: 'حدث خطأ. حاول مجددًا.'
      },
      waitingTitle: 'وافق على التلفزيون',
      waitingText: 'يعرض التلفزيون ما أرسلته. اختر إضافة هناك.',
      testingTitle: 'يتحقق التلفزيون منها…',
      testingText: 'يستغرق ذلك بضع ثوانٍ.',
      addedTitle: 'أُضيفت إلى التلفزيون',
      updatedTitle: 'تم تحديث بيانات الدخول على التلفزيون',
      addedText: 'أصبحت قائمة التشغيل على التلفزيون الآن. تتحدّث في الخلفية.',
      validUntil: 'الحساب صالح حتى {date}',
      duplicate: 'بيانات الدخول هذه موجودة بالفعل على التلفزيون: إضافتها تُحدّثها.',
      rejectedTitle: 'رُفضت على التلفزيون',
      rejectedText: 'عدّلها وأرسلها مجددًا.',
      timeoutTitle: 'لم يُجب أحد على التلفزيون',
      timeoutText: 'رُفض الطلب. أرسله مجددًا.',
      failedTitle: 'تعذّر على التلفزيون إضافتها',
      failed: {
        auth: 'رفض الخادم بيانات الدخول هذه. صحّحها وأرسلها مجددًا.',
        expired_account: 'انتهت صلاحية هذا الحساب أو تم تعطيله. تحقق منه مع مزوّد الخدمة.',
        unreachable: 'لم يستجب الخادم. تحقق من العنوان وأرسله مجددًا.',
        not_m3u: 'هذا الرابط ليس قائمة تشغيل M3U. تحقق منه.',
        other: 'تعذّر على التلفزيون حفظها. أرسلها مجددًا.'
      },
      again: 'أرسل قائمة أخرى',
      backupTitle: 'جلسة نسخ احتياطي',
      backupText: 'انقل النسخ الاحتياطية من النسخ الاحتياطي والاستعادة على التلفزيون.',
      endedTitle: 'انتهت هذه الجلسة',
      endedText: 'احصل على رمز جديد من التلفزيون وامسحه مجددًا.'
    }
  };
  var FINAL = { added: true, downloaded: true, rejected: true, expired: true, failed: true };
  var LRI = '\u2066';
  var PDI = '\u2069';

  function pickLanguage() {
    var langs = (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || 'en']);
    for (var i = 0; i < langs.length; i++) {
      var code = String(langs[i] || '').toLowerCase().split('-')[0];
      if (TEXTS[code]) return code;
    }
    return 'en';
  }
  var lang = pickLanguage();
  var T = TEXTS[lang];
  document.documentElement.lang = lang;
  document.documentElement.dir = lang === 'ar' ? 'rtl' : 'ltr';

  var state = { token: null, sid: null, mode: null, device: '', left: 0, timer: null, poll: null, kind: 'xtream', id: null };

  function $(id) { return document.getElementById(id); }
  function put(id, text) { $(id).textContent = text; }
  function fill(template, values) {
    return template.replace(/\{(\w+)\}/g, function (_, key) { return values[key] !== undefined ? values[key] : ''; });
  }
  function show(view) {
    ['connecting', 'code', 'form', 'status', 'backup', 'ended'].forEach(function (name) {
      $('view-' + name).hidden = name !== view;
    });
    document.body.setAttribute('data-view', view);
  }
  function clock(seconds) {
    var s = Math.max(0, Math.floor(seconds));
    var m = Math.floor(s / 60);
    var r = s % 60;
    return m + ':' + (r < 10 ? '0' : '') + r;
  }
  function base64url(text) {
    var bytes = new TextEncoder().encode(text);
    var binary = '';
    for (var i = 0; i < bytes.length; i++) binary += String.fromCharCode(bytes[i]);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function api(method, path, body, headers) {
    var h = headers || {};
    if (state.sid) h['x-torvel-sid'] = state.sid;
    return fetch(path, { method: method, headers: h, body: body, cache: 'no-store', credentials: 'omit' })
      .then(function (response) {
        return response.text().then(function (text) {
          var json = null;
          try { json = text ? JSON.parse(text) : null; } catch (e) { json = null; }
          return { status: response.status, json: json || {} };
        });
      });
  }
  function ended() {
    stopTimers();
    state.sid = null;
    show('ended');
  }
  function stopTimers() {
    if (state.timer) clearInterval(state.timer);
    if (state.poll) clearTimeout(state.poll);
    state.timer = null;
    state.poll = null;
    $('countdown').hidden = true;
  }

  // Claiming.
  function claim(body) {
    show('connecting');
    return api('POST', '/api/claim', JSON.stringify(body), { 'content-type': 'application/json' })
      .then(function (reply) {
        if (reply.status === 200) return claimed(reply.json);
        if (reply.status === 410) return ended();
        var code = reply.json.error;
        var message = code === 'in_use' ? T.inUse : code === 'blocked' ? T.blocked
          : code === 'slow_down' ? T.slowDown : T.badCode;
        askCode(message);
      }, function () { askCode(T.network); });
  }
  function askCode(message) {
    show('code');
    var error = $('code-error');
    error.hidden = !message;
    error.textContent = message || '';
    $('code-input').focus();
  }
  function claimed(json) {
    state.sid = typeof json.sid === 'string' ? json.sid : null;
    state.mode = json.mode === 'backup' ? 'backup' : 'playlist';
    state.device = typeof json.device === 'string' && json.device ? json.device : 'Torvel Player';
    state.left = Math.max(0, Math.floor(Number(json.expiresIn) || 0));
    put('device', state.device);
    $('device').hidden = false;
    startCountdown();
    if (state.mode === 'backup') {
      show('backup');
      return;
    }
    put('form-title', fill(T.formTitle, { device: state.device }));
    chooseKind('xtream');
    show('form');
  }
  function startCountdown() {
    var label = $('countdown');
    function tick() {
      label.textContent = fill(T.endsIn, { time: LRI + clock(state.left) + PDI });
      if (state.left <= 0) return ended();
      state.left -= 1;
    }
    label.hidden = false;
    tick();
    state.timer = setInterval(tick, 1000);
  }

  // The form.
  function chooseKind(kind) {
    state.kind = kind;
    ['xtream', 'm3u', 'file'].forEach(function (k) {
      $('tab-' + k).setAttribute('aria-selected', k === kind ? 'true' : 'false');
    });
    var fields = document.querySelectorAll('#playlist-form .field');
    for (var i = 0; i < fields.length; i++) {
      var kinds = fields[i].getAttribute('data-kinds').split(' ');
      fields[i].hidden = kinds.indexOf(kind) < 0;
    }
    clearIssues();
  }
  function clearIssues() {
    var errors = document.querySelectorAll('#playlist-form .error');
    for (var i = 0; i < errors.length; i++) { errors[i].hidden = true; errors[i].textContent = ''; }
    var inputs = document.querySelectorAll('#playlist-form input');
    for (var j = 0; j < inputs.length; j++) inputs[j].removeAttribute('aria-invalid');
  }
  function showIssues(fields) {
    var first = null;
    Object.keys(fields || {}).forEach(function (name) {
      var target = $('e-' + name);
      if (!target) return;
      var issue = String(fields[name]);
      target.textContent = T.issue[issue] || T.issue.invalid;
      target.hidden = false;
      var input = $('f-' + name);
      if (input) {
        input.setAttribute('aria-invalid', 'true');
        if (!first) first = input;
      }
    });
    if (first) first.focus();
  }
  function formError(message) {
    var el = $('form-error');
    el.textContent = message;
    el.hidden = !message;
  }
  function value(id) { return $(id).value; }
  function send(event) {
    event.preventDefault();
    clearIssues();
    formError('');
    var request;
    if (state.kind === 'file') {
      var file = $('f-file').files[0];
      var headers = { 'content-type': 'application/octet-stream',
        'x-playlist-name': base64url(value('f-name').trim()), 'x-playlist-epg': base64url(value('f-epg').trim()) };
      request = (file ? file.arrayBuffer() : Promise.resolve(new ArrayBuffer(0))).then(function (bytes) {
        return api('POST', '/api/playlist/file', bytes, headers);
      });
    } else {
      var form = { kind: state.kind, name: value('f-name') };
      if (state.kind === 'xtream') {
        form.server = value('f-server');
        form.username = value('f-username');
        form.password = value('f-password');
      } else {
        form.m3u = value('f-m3u');
        form.epg = value('f-epg');
      }
      request = api('POST', '/api/playlist', JSON.stringify(form), { 'content-type': 'application/json' });
    }
    $('send').disabled = true;
    request.then(function (reply) {
      $('send').disabled = false;
      if (reply.status === 202 && typeof reply.json.id === 'string') return follow(reply.json.id);
      if (reply.status === 410) return ended();
      if (reply.status === 422 && reply.json.fields) return showIssues(reply.json.fields);
      formError(T.error[reply.json.error] || T.error.other);
    }, function () {
      $('send').disabled = false;
      formError(T.network);
    });
  }

  // Following a request.
  function follow(id) {
    state.id = id;
    showStatus({ state: 'waiting_tv' });
    poll();
  }
  function poll() {
    api('GET', '/api/status/' + encodeURIComponent(state.id)).then(function (reply) {
      if (reply.status === 410) return ended();
      if (reply.status !== 200) { state.poll = setTimeout(poll, 1500); return; }
      showStatus(reply.json);
      if (!FINAL[reply.json.state]) state.poll = setTimeout(poll, 1000);
    }, function () { state.poll = setTimeout(poll, 2000); });
  }
  function showStatus(status) {
    var s = status.state;
    var title, text, again = false;
    if (s === 'waiting_tv') { title = T.waitingTitle; text = T.waitingText; }
    else if (s === 'testing') { title = T.testingTitle; text = T.testingText; }
    else if (s === 'added') { title = status.detail === 'updated' ? T.updatedTitle : T.addedTitle; text = T.addedText; }
    else if (s === 'rejected' && status.detail === 'timeout') { title = T.timeoutTitle; text = T.timeoutText; again = true; }
    else if (s === 'rejected') { title = T.rejectedTitle; text = T.rejectedText; again = true; }
    else if (s === 'failed') { title = T.failedTitle; text = T.failed[status.detail] || T.failed.other; again = true; }
    else if (s === 'expired') return ended();
    else { title = T.waitingTitle; text = T.waitingText; }
    put('status-title', title);
    put('status-text', text);
    $('status-duplicate').hidden = status.duplicate !== true || s === 'added';
    put('status-duplicate', T.duplicate);
    var expires = typeof status.expires === 'string' && s === 'added' ? status.expires : '';
    $('status-expires').hidden = !expires;
    put('status-expires', expires ? fill(T.validUntil, { date: LRI + expires + PDI }) : '');
    $('again').hidden = !again;
    document.body.setAttribute('data-state', s);
    show('status');
    if (s === 'added') stopTimers();
  }

  function start() {
    put('connecting-text', T.connecting);
    put('code-title', T.codeTitle);
    put('code-help', T.codeHelp);
    put('code-label', T.codeLabel);
    put('code-submit', T.connect);
    put('tab-xtream', T.tabXtream);
    put('tab-m3u', T.tabM3u);
    put('tab-file', T.tabFile);
    ['server', 'username', 'password', 'm3u', 'file', 'epg', 'name'].forEach(function (f) { put('l-' + f, T[f]); });
    put('send', T.send);
    put('again', T.again);
    put('backup-title', T.backupTitle);
    put('backup-text', T.backupText);
    put('ended-title', T.endedTitle);
    put('ended-text', T.endedText);
    $('tab-xtream').addEventListener('click', function () { chooseKind('xtream'); });
    $('tab-m3u').addEventListener('click', function () { chooseKind('m3u'); });
    $('tab-file').addEventListener('click', function () { chooseKind('file'); });
    $('playlist-form').addEventListener('submit', send);
    $('again').addEventListener('click', function () { show('form'); });
    $('code-form').addEventListener('submit', function (event) {
      event.preventDefault();
      claim({ code: value('code-input') });
    });
    var params = new URLSearchParams(location.search);
    state.token = params.get('t');
    // The token leaves the address bar (and the history) at once.
    if (state.token && history.replaceState) history.replaceState(null, '', '/');
    if (state.token) claim({ t: state.token });
    else askCode('');
  }
  start();
}());
