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
      blocked: 'Too many wrong codes from this phone. Try again in 10 minutes.',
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
      blocked: 'Trop de codes erronés depuis ce téléphone. Réessayez dans 10 minutes.',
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
      blocked: 'رموز خاطئة كثيرة جدًا من هذا الهاتف. حاول مجددًا بعد 10 دقائق.',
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

  // `deadline` is the session's end on the page's monotonic clock; `over`
  // once the page showed that the session ended (nothing brings it back).
  var state = { token: null, sid: null, mode: null, device: '', deadline: 0, timer: null, poll: null, kind: 'xtream',
    id: null, over: false };

  function $(id) { return document.getElementById(id); }
  function put(id, text) { $(id).textContent = text; }
  function fill(template, values) {
    return template.replace(/\{(\w+)\}/g, function (_, key) { return values[key] !== undefined ? values[key] : ''; });
  }
  function show(view) {
    ['connecting', 'code', 'form', 'status', 'backup', 'backup-status', 'ended'].forEach(function (name) {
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
    state.over = true;
    state.sid = null;
    show('ended');
  }
  function secondsLeft() { return Math.max(0, Math.round((state.deadline - performance.now()) / 1000)); }
  function pastDeadline() { return state.deadline > 0 && performance.now() >= state.deadline; }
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
        if (state.over) return;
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
    state.deadline = performance.now() + 1000 * Math.max(0, Math.floor(Number(json.expiresIn) || 0));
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
  // Counted from the deadline, not by ticks: a phone that slept or kept the
  // page in the background still ends on time.
  function startCountdown() {
    var label = $('countdown');
    function tick() {
      var left = secondsLeft();
      label.textContent = fill(T.endsIn, { time: LRI + clock(left) + PDI });
      if (left <= 0) ended();
    }
    if (state.timer) clearInterval(state.timer);
    label.hidden = false;
    tick();
    if (!state.over) state.timer = setInterval(tick, 1000);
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
      if (state.over) return;
      if (reply.status === 202 && typeof reply.json.id === 'string') return follow(reply.json.id);
      if (reply.status === 410 || reply.status === 401) return ended();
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
  // The session's end reaches the page as a 410 (or a 401 once the TV
  // holds a new session); a TV that went away refuses the connection, which
  // means the end once the page's own countdown is over.
  function poll() {
    state.poll = null;
    if (state.over) return;
    api('GET', '/api/status/' + encodeURIComponent(state.id)).then(function (reply) {
      if (state.over) return;
      if (reply.status === 410 || reply.status === 401) return ended();
      if (reply.status !== 200) { state.poll = setTimeout(poll, 1500); return; }
      showStatus(reply.json);
      if (!FINAL[reply.json.state]) state.poll = setTimeout(poll, 1000);
    }, function () {
      if (state.over) return;
      if (pastDeadline()) return ended();
      state.poll = setTimeout(poll, 2000);
    });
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
  // The backup half: an export made on the TV and saved here, or a backup
  // file from here restored on the TV. An export always has a password: the
  // file holds every login of the TV.
  var BACKUP_TEXTS = {
    en: {
      exportTitle: 'Save a backup on this phone',
      exportText: 'The TV makes a backup of its playlists and settings. Choose a password for it: you need it to restore the backup.',
      exportPassword: 'Backup password (at least 6 characters)',
      exportSend: 'Save a backup',
      importTitle: 'Restore a backup on the TV',
      importText: 'Send a backup file from this phone. The TV shows what it holds before anything changes.',
      importFile: 'Backup file',
      importPassword: 'Password of the backup',
      importSend: 'Send the backup',
      passwordShort: 'Use at least 6 characters.',
      chooseFile: 'Choose a backup file.',
      numberTitle: 'Type this number on the TV',
      numberText: 'The TV asks for it before it sends the backup.',
      makingTitle: 'The TV is making the backup…',
      makingText: 'This takes a few seconds.',
      readyTitle: 'Backup ready',
      readyText: 'Saving the file on this phone…',
      save: 'Save the backup file',
      savedTitle: 'Backup saved on this phone',
      savedText: 'Keep the file somewhere safe. It holds every login from the TV.',
      reviewTitle: 'Check it on the TV',
      reviewText: 'The TV shows what the backup holds. Choose Restore now there.',
      workingTitle: 'The TV is working on it…',
      workingText: 'Keep this page open.',
      restoredTitle: 'Backup restored on the TV',
      restoredText: 'Everything from the backup is on the TV now.',
      rejectedTitle: 'Rejected on the TV',
      rejectedText: 'You can send it again.',
      timeoutTitle: 'Nobody answered on the TV',
      timeoutText: 'The request was rejected. Send it again.',
      failedTitle: 'It did not work',
      wrongPasswordTitle: 'Wrong password',
      codes: {
        wrong_password: 'The password does not open this backup, or the file is damaged. Check it and send it again.',
        bad_file: 'This is not a Torvel Player backup file.',
        too_new: 'This backup comes from a newer Torvel Player. Update the app on the TV first.',
        too_large: 'The file is too big for the TV.',
        busy: 'The TV is busy with another backup. Try again in a moment.',
        unavailable: 'Backups are not available on the TV right now.',
        expired: 'The TV took too long. Send it again.',
        password_too_short: 'Use at least 6 characters.',
        password_required: 'Use at least 6 characters.',
        pending: 'The TV is still looking at your last request.',
        too_many: 'This session has taken all its requests. Get a new code on the TV.',
        other: 'The TV could not finish. Try again.'
      },
      again: 'Start again'
    },
    fr: {
      exportTitle: 'Enregistrer une sauvegarde sur ce téléphone',
      exportText: 'La TV crée une sauvegarde de ses playlists et réglages. Choisissez un mot de passe : il sera nécessaire pour la restaurer.',
      exportPassword: 'Mot de passe de la sauvegarde (6 caractères au moins)',
      exportSend: 'Enregistrer une sauvegarde',
      importTitle: 'Restaurer une sauvegarde sur la TV',
      importText: 'Envoyez un fichier de sauvegarde depuis ce téléphone. La TV montre son contenu avant tout changement.',
      importFile: 'Fichier de sauvegarde',
      importPassword: 'Mot de passe de la sauvegarde',
      importSend: 'Envoyer la sauvegarde',
      passwordShort: 'Utilisez au moins 6 caractères.',
      chooseFile: 'Choisissez un fichier de sauvegarde.',
      numberTitle: 'Saisissez ce nombre sur la TV',
      numberText: 'La TV le demande avant d’envoyer la sauvegarde.',
      makingTitle: 'La TV crée la sauvegarde…',
      makingText: 'Cela prend quelques secondes.',
      readyTitle: 'Sauvegarde prête',
      readyText: 'Enregistrement du fichier sur ce téléphone…',
      save: 'Enregistrer le fichier de sauvegarde',
      savedTitle: 'Sauvegarde enregistrée sur ce téléphone',
      savedText: 'Gardez le fichier en lieu sûr. Il contient tous les identifiants de la TV.',
      reviewTitle: 'Vérifiez sur la TV',
      reviewText: 'La TV montre le contenu de la sauvegarde. Choisissez Restaurer maintenant.',
      workingTitle: 'La TV s’en occupe…',
      workingText: 'Gardez cette page ouverte.',
      restoredTitle: 'Sauvegarde restaurée sur la TV',
      restoredText: 'Tout le contenu de la sauvegarde est maintenant sur la TV.',
      rejectedTitle: 'Refusé sur la TV',
      rejectedText: 'Vous pouvez l’envoyer à nouveau.',
      timeoutTitle: 'Personne n’a répondu sur la TV',
      timeoutText: 'La demande a été refusée. Envoyez-la à nouveau.',
      failedTitle: 'Cela n’a pas fonctionné',
      wrongPasswordTitle: 'Mot de passe incorrect',
      codes: {
        wrong_password: 'Le mot de passe n’ouvre pas cette sauvegarde, ou le fichier est endommagé. Vérifiez et envoyez à nouveau.',
        bad_file: 'Ce n’est pas un fichier de sauvegarde Torvel Player.',
        too_new: 'Cette sauvegarde vient d’un Torvel Player plus récent. Mettez d’abord à jour l’application de la TV.',
        too_large: 'Le fichier est trop volumineux pour la TV.',
        busy: 'La TV traite une autre sauvegarde. Réessayez dans un instant.',
        unavailable: 'Les sauvegardes ne sont pas disponibles sur la TV pour le moment.',
        expired: 'La TV a mis trop de temps. Envoyez à nouveau.',
        password_too_short: 'Utilisez au moins 6 caractères.',
        password_required: 'Utilisez au moins 6 caractères.',
        pending: 'La TV examine encore votre dernière demande.',
        too_many: 'Cette session a utilisé toutes ses demandes. Obtenez un nouveau code sur la TV.',
        other: 'La TV n’a pas pu terminer. Réessayez.'
      },
      again: 'Recommencer'
    },
    ar: {
      exportTitle: 'حفظ نسخة احتياطية على هذا الهاتف',
      exportText: 'ينشئ التلفزيون نسخة احتياطية من قوائم التشغيل والإعدادات. اختر كلمة مرور لها: ستحتاجها لاستعادة النسخة.',
      exportPassword: 'كلمة مرور النسخة الاحتياطية (6 أحرف على الأقل)',
      exportSend: 'حفظ نسخة احتياطية',
      importTitle: 'استعادة نسخة احتياطية على التلفزيون',
      importText: 'أرسل ملف نسخة احتياطية من هذا الهاتف. يعرض التلفزيون محتواه قبل أي تغيير.',
      importFile: 'ملف النسخة الاحتياطية',
      importPassword: 'كلمة مرور النسخة الاحتياطية',
      importSend: 'إرسال النسخة الاحتياطية',
      passwordShort: 'استخدم 6 أحرف على الأقل.',
      chooseFile: 'اختر ملف نسخة احتياطية.',
      numberTitle: 'اكتب هذا الرقم على التلفزيون',
      numberText: 'يطلبه التلفزيون قبل إرسال النسخة الاحتياطية.',
      makingTitle: 'ينشئ التلفزيون النسخة الاحتياطية…',
      makingText: 'يستغرق ذلك بضع ثوانٍ.',
      readyTitle: 'النسخة الاحتياطية جاهزة',
      readyText: 'جارٍ حفظ الملف على هذا الهاتف…',
      save: 'حفظ ملف النسخة الاحتياطية',
      savedTitle: 'تم حفظ النسخة الاحتياطية على هذا الهاتف',
      savedText: 'احتفظ بالملف في مكان آمن. فهو يحتوي على كل بيانات الدخول من التلفزيون.',
      reviewTitle: 'تحقّق منها على التلفزيون',
      reviewText: 'يعرض التلفزيون محتوى النسخة الاحتياطية. اختر الاستعادة الآن هناك.',
      workingTitle: 'التلفزيون يعمل على ذلك…',
      workingText: 'أبقِ هذه الصفحة مفتوحة.',
      restoredTitle: 'تمت استعادة النسخة الاحتياطية على التلفزيون',
      restoredText: 'كل ما في النسخة الاحتياطية موجود على التلفزيون الآن.',
      rejectedTitle: 'رُفض على التلفزيون',
      rejectedText: 'يمكنك إرساله مرة أخرى.',
      timeoutTitle: 'لم يُجب أحد على التلفزيون',
      timeoutText: 'رُفض الطلب. أرسله مرة أخرى.',
      failedTitle: 'لم ينجح ذلك',
      wrongPasswordTitle: 'كلمة مرور خاطئة',
      codes: {
        wrong_password: 'كلمة المرور لا تفتح هذه النسخة الاحتياطية، أو أن الملف تالف. تحقّق منها وأرسلها مرة أخرى.',
        bad_file: 'هذا ليس ملف نسخة احتياطية من Torvel Player.',
        too_new: 'هذه النسخة الاحتياطية من إصدار أحدث من Torvel Player. حدّث التطبيق على التلفزيون أولًا.',
        too_large: 'الملف كبير جدًا على التلفزيون.',
        busy: 'التلفزيون مشغول بنسخة احتياطية أخرى. حاول مرة أخرى بعد قليل.',
        unavailable: 'النسخ الاحتياطي غير متاح على التلفزيون الآن.',
        expired: 'استغرق التلفزيون وقتًا طويلًا. أرسلها مرة أخرى.',
        password_too_short: 'استخدم 6 أحرف على الأقل.',
        password_required: 'استخدم 6 أحرف على الأقل.',
        pending: 'لا يزال التلفزيون يراجع طلبك الأخير.',
        too_many: 'استهلكت هذه الجلسة كل طلباتها. احصل على رمز جديد على التلفزيون.',
        other: 'تعذّر على التلفزيون الإنهاء. حاول مرة أخرى.'
      },
      again: 'البدء من جديد'
    }
  };
  var B = BACKUP_TEXTS[lang] || BACKUP_TEXTS.en;
  var backup = { id: null, kind: null, poll: null, saved: false };

  function backupCodeText(code) { return B.codes[code] || B.codes.other; }
  function backupError(id, message) {
    var error = $(id);
    error.hidden = !message;
    error.textContent = message || '';
  }
  function codePoints(text) { return Array.from(text || '').length; }
  function sendExport(event) {
    event.preventDefault();
    backupError('backup-export-error', '');
    var password = value('backup-export-password');
    if (codePoints(password) < 6) return backupError('backup-export-error', B.passwordShort);
    $('backup-export-send').disabled = true;
    api('POST', '/api/backup/export', JSON.stringify({ password: password }), { 'content-type': 'application/json' })
      .then(function (reply) {
        $('backup-export-send').disabled = false;
        if (reply.status === 410) return ended();
        if (reply.status === 202 && typeof reply.json.id === 'string') return followBackup(reply.json.id, 'export');
        backupError('backup-export-error', backupCodeText(reply.json.error));
      }, function () {
        $('backup-export-send').disabled = false;
        backupError('backup-export-error', T.network);
      });
  }
  function sendImport(event) {
    event.preventDefault();
    backupError('backup-import-error', '');
    var file = $('backup-import-file').files[0];
    if (!file) return backupError('backup-import-error', B.chooseFile);
    var password = value('backup-import-password');
    var headers = { 'content-type': 'application/octet-stream' };
    if (password) headers['x-backup-password'] = base64url(password);
    $('backup-import-send').disabled = true;
    file.arrayBuffer().then(function (bytes) {
      return api('POST', '/api/backup/import', bytes, headers);
    }).then(function (reply) {
      $('backup-import-send').disabled = false;
      if (reply.status === 410) return ended();
      if (reply.status === 202 && typeof reply.json.id === 'string') return followBackup(reply.json.id, 'import');
      var code = reply.json.error;
      if (code === 'wrong_password' || code === 'bad_file') return showBackupStatus({ state: 'failed', detail: code });
      backupError('backup-import-error', backupCodeText(code));
    }, function () {
      $('backup-import-send').disabled = false;
      backupError('backup-import-error', T.network);
    });
  }
  function followBackup(id, kind) {
    backup.id = id;
    backup.kind = kind;
    backup.saved = false;
    showBackupStatus({ state: 'waiting_tv' });
    pollBackup();
  }
  function pollBackup() {
    if (backup.poll) clearTimeout(backup.poll);
    backup.poll = null;
    api('GET', '/api/status/' + encodeURIComponent(backup.id)).then(function (reply) {
      if (reply.status === 410) return ended();
      if (reply.status !== 200) { backup.poll = setTimeout(pollBackup, 1500); return; }
      showBackupStatus(reply.json);
      if (reply.json.state === 'ready' && !backup.saved) fetchBackupFile();
      if (!FINAL[reply.json.state]) backup.poll = setTimeout(pollBackup, 1000);
    }, function () { backup.poll = setTimeout(pollBackup, 2000); });
  }
  function fetchBackupFile() {
    backup.saved = true;
    var id = backup.id;
    fetch('/api/backup/file/' + encodeURIComponent(id),
      { headers: { 'x-torvel-sid': state.sid }, cache: 'no-store', credentials: 'omit' })
      .then(function (response) {
        if (response.status !== 200) throw new Error('not saved');
        var disposition = response.headers.get('content-disposition') || '';
        var match = /filename="([A-Za-z0-9._-]{1,128})"/.exec(disposition);
        var name = match ? match[1] : 'torvel-backup.json';
        return response.blob().then(function (blob) {
          var link = $('backup-save');
          link.href = URL.createObjectURL(blob);
          link.download = name;
          link.textContent = B.save;
          link.hidden = false;
          link.click();
        });
      })
      .catch(function () { backup.saved = false; })
      .then(function () { if (backup.id === id) pollBackup(); });
  }
  function showBackupStatus(status) {
    var s = status.state;
    var exporting = backup.kind === 'export';
    var title, text, again = false;
    if (s === 'waiting_tv') {
      title = exporting ? B.numberTitle : B.reviewTitle;
      text = exporting ? B.numberText : B.reviewText;
    } else if (s === 'testing') {
      title = exporting ? B.makingTitle : B.workingTitle;
      text = exporting ? B.makingText : B.workingText;
    } else if (s === 'ready') { title = B.readyTitle; text = B.readyText; }
    else if (s === 'downloaded') { title = B.savedTitle; text = B.savedText; }
    else if (s === 'added') { title = B.restoredTitle; text = B.restoredText; }
    else if (s === 'rejected' && status.detail === 'timeout') { title = B.timeoutTitle; text = B.timeoutText; again = true; }
    else if (s === 'rejected') { title = B.rejectedTitle; text = B.rejectedText; again = true; }
    else if (s === 'failed') {
      title = status.detail === 'wrong_password' ? B.wrongPasswordTitle : B.failedTitle;
      text = backupCodeText(status.detail);
      again = true;
    } else if (s === 'expired') return ended();
    else { title = B.workingTitle; text = B.workingText; }
    put('backup-status-title', title);
    put('backup-status-text', text);
    var number = $('backup-number');
    number.hidden = !(exporting && s === 'waiting_tv' && backup.id);
    number.textContent = number.hidden ? '' : torvelExportCheckNumber(backup.id);
    if (s !== 'ready' && s !== 'downloaded') $('backup-save').hidden = true;
    $('backup-again').hidden = !again;
    document.body.setAttribute('data-backup-state', s);
    document.body.setAttribute('data-backup-detail', status.detail || '');
    show('backup-status');
    if (s === 'added' || s === 'downloaded') stopTimers();
  }
  function startBackupHalf() {
    put('backup-export-title', B.exportTitle);
    put('backup-export-text', B.exportText);
    put('l-backup-export-password', B.exportPassword);
    put('backup-export-send', B.exportSend);
    put('backup-import-title', B.importTitle);
    put('backup-import-text', B.importText);
    put('l-backup-import-file', B.importFile);
    put('l-backup-import-password', B.importPassword);
    put('backup-import-send', B.importSend);
    put('backup-again', B.again);
    $('backup-export-form').addEventListener('submit', sendExport);
    $('backup-import-form').addEventListener('submit', sendImport);
    $('backup-again').addEventListener('click', function () {
      backup.id = null;
      document.body.removeAttribute('data-backup-state');
      show('backup');
    });
  }
  startBackupHalf();
  start();
}());
